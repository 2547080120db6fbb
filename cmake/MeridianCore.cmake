# The core in layers. Each folder of the core is a library of its own (an OBJECT library, so its
# sources are compiled once) that links only the layers below it and hands on its own folder as
# its include path. A layer therefore sees the headers of the layers below it and no others: an
# include of a higher layer from a lower one does not compile.
#
#   meridian_platform     platform/    fault guard, checked call, performance counter, the
#                                      program's own file
#   meridian_candidates   candidates/  contract, catalogue, the author modules     -> platform
#   meridian_workers      workers/     worker processes: start, pool, answers, limits -> candidates
#   meridian_validation   validation/  suite, contract check, validation runs      -> workers
#   meridian_bench        bench/       sub-benchmarks, comparison, ranking         -> validation
#   meridian_pane         bench/pane/  the report pane's lines and their analysis  (nothing)
#   meridian_sysinfo      sysinfo/     processor identification, environment texts -> platform
#   meridian_results      results/     result files: names, blocks, safe writing   -> platform
#
# The two variants of the core are archives of those objects plus the two pieces that differ:
#   meridian_core          - the plain build; the reference routine starts at entry offset 0
#   meridian_core_guarded  - the guarded build; reference routine at offset 8, our own guarded
#                            memory manager replaces operator new/delete and backs StrAlloc
# The archives hand their users include/ (the public headers) only. Code of this project above
# the core links meridian_core (or _guarded) for the objects and meridian_<layer>_headers for the
# headers of the layers it uses (meridian_core_headers: all of them); neither brings a layer's
# objects a second time.

# The two variants of everything that depends on the core: "plain" (no suffix) and "guarded"
# (suffix _guarded, MERIDIAN_GUARDED_BUILD=1).
set(MERIDIAN_VARIANTS plain guarded)

# meridian_variant_info(<variant> <suffix-var> <guard-var>)
function(meridian_variant_info variant suffix_var guard_var)
  if(variant STREQUAL "plain")
    set(${suffix_var} "" PARENT_SCOPE)
    set(${guard_var} 0 PARENT_SCOPE)
  elseif(variant STREQUAL "guarded")
    set(${suffix_var} "_guarded" PARENT_SCOPE)
    set(${guard_var} 1 PARENT_SCOPE)
  else()
    message(FATAL_ERROR "unknown build variant '${variant}'")
  endif()
endfunction()

# meridian_add_layer(<layer> SOURCES <files...> [LINK <lower layers' targets...>])
# The layer meridian_<layer>: its sources, compiled once; its folder as the public include path;
# the layers below it. Also meridian_<layer>_headers, the layer's usage requirements without its
# objects, for code above the core. The archives keep the layers in the order they were added.
function(meridian_add_layer layer)
  cmake_parse_arguments(L "" "" "SOURCES;LINK" ${ARGN})
  set(target meridian_${layer})
  add_library(${target} OBJECT ${L_SOURCES})
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${L_LINK})
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:ASM>:-Wa,--32>)
  add_library(${target}_headers INTERFACE)
  target_link_libraries(${target}_headers INTERFACE ${target})
  set_property(GLOBAL APPEND PROPERTY MERIDIAN_LAYERS ${target})
endfunction()

# meridian_add_variant_objects(<name> PLAIN <files...> GUARDED <files...> LINK <layer target>
#                              [DEFINITIONS_PLAIN <defs...>] [DEFINITIONS_GUARDED <defs...>])
# The OBJECT libraries <name> and <name>_guarded for what differs between the two builds, on
# the headers of the layer they belong to. They go first into their variant's archive.
function(meridian_add_variant_objects name)
  cmake_parse_arguments(V "" ""
                        "PLAIN;GUARDED;LINK;DEFINITIONS_PLAIN;DEFINITIONS_GUARDED" ${ARGN})
  foreach(variant IN LISTS MERIDIAN_VARIANTS)
    meridian_variant_info(${variant} suffix guard)
    string(TOUPPER ${variant} key)
    add_library(${name}${suffix} OBJECT ${V_${key}})
    target_link_libraries(${name}${suffix} PRIVATE ${V_LINK})
    target_compile_definitions(${name}${suffix} PRIVATE ${V_DEFINITIONS_${key}})
    target_compile_options(${name}${suffix} PRIVATE $<$<COMPILE_LANGUAGE:ASM>:-Wa,--32>)
    set_property(GLOBAL APPEND PROPERTY MERIDIAN_VARIANT_OBJECTS_${key} ${name}${suffix})
  endforeach()
endfunction()

# meridian_add_variant_library(<name> OBJECTS <object-library> [PUBLIC_INCLUDE <dirs...>]
#                              [LINK <libs...>])
# The static libraries <name> (on meridian_core) and <name>_guarded (on meridian_core_guarded),
# both made of the objects of <object-library>, which are compiled once: for code that is the
# same in both builds and differs only in the core it runs on.
function(meridian_add_variant_library name)
  cmake_parse_arguments(V "" "OBJECTS" "PUBLIC_INCLUDE;LINK" ${ARGN})
  foreach(variant IN LISTS MERIDIAN_VARIANTS)
    meridian_variant_info(${variant} suffix guard)
    add_library(${name}${suffix} STATIC $<TARGET_OBJECTS:${V_OBJECTS}>)
    target_include_directories(${name}${suffix} PUBLIC ${V_PUBLIC_INCLUDE})
    target_link_libraries(${name}${suffix} PUBLIC meridian_core${suffix} ${V_LINK})
  endforeach()
endfunction()

function(meridian_define_cores)
  get_property(layers GLOBAL PROPERTY MERIDIAN_LAYERS)
  find_package(Threads REQUIRED)
  # The system-call filter of the workers that run own routines (libseccomp-dev:i386). Linked by
  # its plain name, so that the installed core links it wherever the package is installed.
  find_library(MERIDIAN_SECCOMP_LIBRARY seccomp)
  find_path(MERIDIAN_SECCOMP_INCLUDE seccomp.h)
  if(NOT MERIDIAN_SECCOMP_LIBRARY OR NOT MERIDIAN_SECCOMP_INCLUDE)
    message(FATAL_ERROR "libseccomp for i386 not found: install libseccomp-dev:i386 "
                        "(scripts/setup.sh)")
  endif()

  set(layer_objects "")
  foreach(layer IN LISTS layers)
    list(APPEND layer_objects $<TARGET_OBJECTS:${layer}>)
  endforeach()

  foreach(variant IN LISTS MERIDIAN_VARIANTS)
    meridian_variant_info(${variant} suffix guard)
    string(TOUPPER ${variant} key)
    get_property(own GLOBAL PROPERTY MERIDIAN_VARIANT_OBJECTS_${key})
    set(own_objects "")
    foreach(objects IN LISTS own)
      list(APPEND own_objects $<TARGET_OBJECTS:${objects}>)
    endforeach()
    set(lib meridian_core${suffix})
    # The variant's own objects first, then the layers': the archive keeps the order in which
    # the layers listed their sources, author modules included.
    add_library(${lib} STATIC ${own_objects} ${layer_objects})
    set_target_properties(${lib} PROPERTIES LINKER_LANGUAGE CXX)
    target_include_directories(${lib} PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>)
    target_compile_definitions(${lib} PUBLIC MERIDIAN_GUARDED_BUILD=${guard})
    target_link_libraries(${lib} PUBLIC Threads::Threads seccomp)
  endforeach()

  # Every layer's headers, for code above the core that uses all of it (the tests, perf/).
  add_library(meridian_core_headers INTERFACE)
  foreach(layer IN LISTS layers)
    target_link_libraries(meridian_core_headers INTERFACE ${layer}_headers)
  endforeach()

  # The names a routine author links, the same whether the core was added with
  # add_subdirectory() or found installed with find_package(Meridian).
  add_library(Meridian::core ALIAS meridian_core)
  add_library(Meridian::core_guarded ALIAS meridian_core_guarded)
endfunction()
