# The core in layers. Each folder of the core is a library of its own (an OBJECT library, so its
# sources are compiled once) that links only the layers below it and hands on its header root
# (below) as its include path. A layer therefore sees the headers of the layers below it and no
# others: an include of a higher layer from a lower one does not compile.
#
#   meridian_platform     platform/    fault guard, checked call, performance counter, the
#                                      program's own file
#   meridian_candidates   candidates/  contract, catalogue, the author modules     -> platform
#   meridian_workers      workers/     worker processes: start, pool, answers, limits -> candidates
#   meridian_validation   validation/  suite, contract check, validation runs      -> workers
#   meridian_benchjson    benchjson/   the JSON documents' typed rows and context, their one
#                                      writer and reader (nlohmann/json inside)  (nothing)
#   meridian_bench        bench/       sub-benchmarks, comparison, ranking         -> validation,
#                                                                                   benchjson
#   meridian_pane         bench/pane/  the report pane's lines and their analysis  (nothing)
#   meridian_sysinfo      sysinfo/     processor identification, environment texts -> platform
#   meridian_results      results/     result files: names, blocks, safe writing   -> bench
#                                      (a benchmark line is the text of bench's measurement
#                                      result, TBenchmarkResult), platform
#   meridian_tables       tables/      result files and JSON of many machines read back, the
#                                      tables across machines, the charts' data    -> results,
#                                      bench, sysinfo
#
# Includes are written from the source root with the folder in front ("platform/FaultGuard.h",
# "bench/pane/PaneLines.h"), so a reader sees where a header lives. The source root itself is
# on no include path: each folder's headers are linked into a header root of its own in the build
# tree (build/include/<folder>/<folder>/...), and a target's include path is the header roots of
# its own folder and of what it links. A folder's header root holds only the headers of that
# folder and of its subfolders that are not targets of their own (bench/ does not hold
# bench/pane/).
#
# The two variants of the core are archives of those objects plus the two pieces that differ:
#   meridian_core          - the plain build; the reference routine starts at entry offset 0
#   meridian_core_guarded  - the guarded build; reference routine at offset 8, our own guarded
#                            memory manager replaces operator new/delete and backs StrAlloc
# The archives hand their users include/ (the public headers) only. Code of this project above
# the core links meridian_core (or _guarded) for the objects and meridian_<layer>_headers for the
# headers of the layers it uses (meridian_core_headers: all of them); neither brings a layer's
# objects a second time.

# What counts as a header: what an #include of this project names (the catalogue's entry list
# and the assembler modules' shared parts included).
set(MERIDIAN_HEADER_PATTERNS *.h *.hpp *.inc *.def)

# meridian_header_root(<out-var> [FOLDER <folder>] [WHOLE_TREE])
# The header root of <folder> (relative to the source root; default: the current source folder),
# made on first use: build/include/<folder with dots for slashes>/<folder>/<header>, one symbolic
# link per header of the folder and of its subfolders, except the subfolders that have a
# CMakeLists.txt of their own (they are targets of their own and have roots of their own), unless
# WHOLE_TREE is given. The links follow the tree at every build: a header added or removed
# re-runs CMake, which adds or removes its link. <out-var> is set to the root's path.
function(meridian_header_root out_var)
  cmake_parse_arguments(H "WHOLE_TREE" "FOLDER" "" ${ARGN})
  if(NOT DEFINED H_FOLDER)
    file(RELATIVE_PATH H_FOLDER ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  string(REPLACE "/" "." key "${H_FOLDER}")
  set(root ${PROJECT_BINARY_DIR}/include/${key})
  set(${out_var} ${root} PARENT_SCOPE)
  get_property(done GLOBAL PROPERTY MERIDIAN_HEADER_ROOT_${key})
  if(done)
    return()
  endif()
  set_property(GLOBAL PROPERTY MERIDIAN_HEADER_ROOT_${key} TRUE)

  set(folder ${PROJECT_SOURCE_DIR}/${H_FOLDER})
  set(patterns)
  foreach(pattern IN LISTS MERIDIAN_HEADER_PATTERNS)
    list(APPEND patterns ${folder}/${pattern})
  endforeach()
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE ${folder} ${patterns})
  if(NOT H_WHOLE_TREE)
    # Subfolders that are targets of their own keep their headers out of this root.
    file(GLOB_RECURSE own_targets RELATIVE ${folder} ${folder}/*/CMakeLists.txt)
    foreach(own IN LISTS own_targets)
      get_filename_component(subfolder ${own} DIRECTORY)
      list(FILTER headers EXCLUDE REGEX "^${subfolder}/")
    endforeach()
  endif()

  # Links left from headers that have gone, then a link for every header that has none.
  set(links ${root}/${H_FOLDER})
  file(GLOB_RECURSE old LIST_DIRECTORIES false RELATIVE ${links} ${links}/*)
  foreach(link IN LISTS old)
    if(NOT link IN_LIST headers)
      file(REMOVE ${links}/${link})
    endif()
  endforeach()
  foreach(header IN LISTS headers)
    if(NOT IS_SYMLINK ${links}/${header})
      get_filename_component(parent ${links}/${header} DIRECTORY)
      file(MAKE_DIRECTORY ${parent})
      file(CREATE_LINK ${folder}/${header} ${links}/${header} SYMBOLIC)
    endif()
  endforeach()
endfunction()

# meridian_target_headers(<target> <PUBLIC|PRIVATE|INTERFACE> [FOLDER <folder>] [WHOLE_TREE])
# The header root of <folder> (default: the current source folder) on <target>'s include path.
function(meridian_target_headers target scope)
  meridian_header_root(root ${ARGN})
  target_include_directories(${target} ${scope} $<BUILD_INTERFACE:${root}>)
endfunction()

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
# The layer meridian_<layer>: its sources, compiled once; its folder's header root as the public
# include path; the layers below it. Also meridian_<layer>_headers, the layer's usage
# requirements without its objects, for code above the core. The archives keep the layers in
# the order they were added.
function(meridian_add_layer layer)
  cmake_parse_arguments(L "" "" "SOURCES;LINK" ${ARGN})
  set(target meridian_${layer})
  add_library(${target} OBJECT ${L_SOURCES})
  meridian_target_headers(${target} PUBLIC)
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
