# The core is built twice from the same sources:
#   meridian_core          - the plain build; the reference routine starts at entry offset 0
#   meridian_core_guarded  - the guarded build; reference routine at offset 8, our own guarded
#                            memory manager replaces operator new/delete and backs StrAlloc
# Subsystems call meridian_core_sources() / meridian_core_definitions() from their own
# CMakeLists.txt; meridian_define_cores() then creates both libraries.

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

function(meridian_core_definitions)
  set_property(GLOBAL APPEND PROPERTY MERIDIAN_CORE_DEFINITIONS ${ARGN})
endfunction()

function(meridian_define_cores)
  get_property(srcs GLOBAL PROPERTY MERIDIAN_CORE_SOURCES)
  get_property(plain GLOBAL PROPERTY MERIDIAN_PLAIN_SOURCES)
  get_property(guarded GLOBAL PROPERTY MERIDIAN_GUARDED_SOURCES)
  get_property(defs GLOBAL PROPERTY MERIDIAN_CORE_DEFINITIONS)

  configure_file(${PROJECT_SOURCE_DIR}/cmake/MeridianVersion.h.in
                 ${PROJECT_BINARY_DIR}/generated/MeridianVersion.h @ONLY)

  foreach(variant "plain" "guarded")
    if(variant STREQUAL "plain")
      set(lib meridian_core)
      set(offset 0)
      set(extra ${plain})
      set(guard 0)
    else()
      set(lib meridian_core_guarded)
      set(offset 8)
      set(extra ${guarded})
      set(guard 1)
    endif()
    add_library(${lib} STATIC ${srcs} ${extra})
    target_include_directories(${lib} PUBLIC
      ${PROJECT_SOURCE_DIR}/candidates ${PROJECT_SOURCE_DIR}/validation
      ${PROJECT_SOURCE_DIR}/bench ${PROJECT_SOURCE_DIR}/sysinfo ${PROJECT_SOURCE_DIR}/results
      ${PROJECT_BINARY_DIR}/generated)
    target_compile_definitions(${lib} PRIVATE MERIDIAN_RTL_ENTRY_OFFSET=${offset} ${defs}
                               PUBLIC MERIDIAN_GUARDED_BUILD=${guard})
    target_compile_options(${lib} PRIVATE $<$<COMPILE_LANGUAGE:ASM>:-Wa,--32>)
    find_package(Threads REQUIRED)
    target_link_libraries(${lib} PUBLIC Threads::Threads)
  endforeach()
endfunction()
