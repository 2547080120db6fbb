# The core comes in two variants built from one set of objects:
#   meridian_core          - the plain build; the reference routine starts at entry offset 0
#   meridian_core_guarded  - the guarded build; reference routine at offset 8, our own guarded
#                            memory manager replaces operator new/delete and backs StrAlloc
# Subsystems call meridian_core_sources() / meridian_core_definitions() from their own
# CMakeLists.txt; meridian_define_cores() then compiles the shared sources once (an OBJECT
# library) and builds each variant from those objects plus the few sources that differ.

function(meridian_append_sources property)
  foreach(src IN LISTS ARGN)
    get_filename_component(abs ${src} ABSOLUTE)
    set_property(GLOBAL APPEND PROPERTY ${property} ${abs})
  endforeach()
endfunction()

# Sources of both cores, and sources that only the plain or only the guarded core contains.
function(meridian_core_sources)
  meridian_append_sources(MERIDIAN_CORE_SOURCES ${ARGN})
endfunction()
function(meridian_plain_sources)
  meridian_append_sources(MERIDIAN_PLAIN_SOURCES ${ARGN})
endfunction()
function(meridian_guarded_sources)
  meridian_append_sources(MERIDIAN_GUARDED_SOURCES ${ARGN})
endfunction()

# Sources compiled once per variant because their code differs between the builds (the
# reference routine's entry offset). They see MERIDIAN_RTL_ENTRY_OFFSET.
function(meridian_variant_sources)
  meridian_append_sources(MERIDIAN_VARIANT_SOURCES ${ARGN})
endfunction()

function(meridian_core_definitions)
  set_property(GLOBAL APPEND PROPERTY MERIDIAN_CORE_DEFINITIONS ${ARGN})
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
  get_property(srcs GLOBAL PROPERTY MERIDIAN_CORE_SOURCES)
  get_property(variant_srcs GLOBAL PROPERTY MERIDIAN_VARIANT_SOURCES)
  get_property(plain GLOBAL PROPERTY MERIDIAN_PLAIN_SOURCES)
  get_property(guarded GLOBAL PROPERTY MERIDIAN_GUARDED_SOURCES)
  get_property(defs GLOBAL PROPERTY MERIDIAN_CORE_DEFINITIONS)

  configure_file(${PROJECT_SOURCE_DIR}/cmake/MeridianVersion.h.in
                 ${PROJECT_BINARY_DIR}/generated/MeridianVersion.h @ONLY)
  find_package(Threads REQUIRED)

  # What both variants share, compiled once. The internal folders are the objects' own include
  # path; a program outside this project sees only include/ (the public headers).
  add_library(meridian_core_objects OBJECT ${srcs})
  target_include_directories(meridian_core_objects PRIVATE ${MERIDIAN_INTERNAL_INCLUDE_DIRS})
  target_compile_definitions(meridian_core_objects PRIVATE ${defs})
  target_compile_options(meridian_core_objects PRIVATE $<$<COMPILE_LANGUAGE:ASM>:-Wa,--32>)

  foreach(variant IN LISTS MERIDIAN_VARIANTS)
    meridian_variant_info(${variant} suffix guard)
    set(lib meridian_core${suffix})
    if(guard)
      set(offset 8)
      set(extra ${guarded})
    else()
      set(offset 0)
      set(extra ${plain})
    endif()
    # The variant's own sources first, then the shared objects: the archive keeps the order in
    # which the subsystems listed their sources, author modules included.
    add_library(${lib} STATIC ${variant_srcs} ${extra} $<TARGET_OBJECTS:meridian_core_objects>)
    target_include_directories(${lib} PRIVATE ${MERIDIAN_INTERNAL_INCLUDE_DIRS}
                               PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>)
    target_compile_definitions(${lib} PRIVATE MERIDIAN_RTL_ENTRY_OFFSET=${offset} ${defs}
                               PUBLIC MERIDIAN_GUARDED_BUILD=${guard})
    target_compile_options(${lib} PRIVATE $<$<COMPILE_LANGUAGE:ASM>:-Wa,--32>)
    target_link_libraries(${lib} PUBLIC Threads::Threads)
  endforeach()
  # The names a routine author links, the same whether the core was added with
  # add_subdirectory() or found installed with find_package(Meridian).
  add_library(Meridian::core ALIAS meridian_core)
  add_library(Meridian::core_guarded ALIAS meridian_core_guarded)
endfunction()
