# Where everything goes once installed, the CMake package for routine authors and the Debian
# packages. Paths are relative to the prefix (GNUInstallDirs), so `cmake --install --prefix DIR`
# and the packages (prefix /usr) lay out the same tree, and nothing in it refers to the build or
# the source tree. Two components, one per Debian package:
#   programs  - meridian: the programs, their man pages, the desktop entry and icon, the bash
#               completion, README with the documents it links and the routine author's
#               examples
#   dev       - libmeridian-dev: the core libraries, their public headers, the CMake package
#               (Meridian::core, Meridian::core_guarded) and the i386 toolchain file

# CMAKE_INSTALL_LIBDIR is lib/i386-linux-gnu (set in the top-level CMakeLists.txt).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(MERIDIAN_CMAKE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Meridian)
set(MERIDIAN_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/meridian)
set(MERIDIAN_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)

# --- the programs (package meridian) ---------------------------------------------------------
set(MERIDIAN_INSTALLED_PROGRAMS meridian meridian_guarded meridian_cli meridian_cli_guarded
                                meridian_report)
install(TARGETS ${MERIDIAN_INSTALLED_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        COMPONENT programs)
# README with what its links lead to, in the same places relative to it, so that they hold in
# the installed copy: docs/ with the pictures it shows, the changelog, and the measurements the
# documents cite from perf/. Only the links to the source tree's notes for contributors
# (CONTRIBUTING.md, tests/README.md) lead nowhere there.
install(FILES README.md CHANGELOG.md DESTINATION ${MERIDIAN_DOC_DIR} COMPONENT programs)
file(GLOB meridian_docs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md
     ${PROJECT_SOURCE_DIR}/docs/*.png)
install(FILES ${meridian_docs} DESTINATION ${MERIDIAN_DOC_DIR}/docs COMPONENT programs)
install(FILES perf/compare/STUDY.md DESTINATION ${MERIDIAN_DOC_DIR}/perf/compare
        COMPONENT programs)
install(FILES perf/bench/README.md DESTINATION ${MERIDIAN_DOC_DIR}/perf/bench COMPONENT programs)
install(FILES examples/validate_own_routine.cpp examples/own_routine/MyStrCopy.S
              examples/own_routine/validate_and_rank.sh
        DESTINATION ${MERIDIAN_DOC_DIR}/examples COMPONENT programs)
# The project that builds validate_own_routine.cpp on the installed core (find_package).
install(FILES examples/installed/CMakeLists.txt DESTINATION ${MERIDIAN_DOC_DIR}/examples
        COMPONENT programs)
# A fleet's task and templates (fleet/), beside each other as fleet-submit.sh expects them.
install(PROGRAMS ${MERIDIAN_FLEET_SCRIPTS} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/meridian/fleet
        COMPONENT programs)
install(FILES ${MERIDIAN_FLEET_FILES} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/meridian/fleet
        COMPONENT programs)
install(FILES ${MERIDIAN_PACKAGING_DIR}/meridian.desktop
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications COMPONENT programs)
install(FILES ${MERIDIAN_PACKAGING_DIR}/meridian.svg
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps COMPONENT programs)

# The man pages, made at build time from the programs' own --help (cmake/MeridianManPages.cmake)
# and the bash completion, which asks meridian_cli itself for its subcommands and options.
include(${PROJECT_SOURCE_DIR}/cmake/MeridianManPages.cmake)
install(FILES ${MERIDIAN_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT programs)
# bash-completion loads a command's completion from the file of its name, so the guarded
# program's name is a link to the same file.
set(completion_dir ${PROJECT_BINARY_DIR}/completions)
file(MAKE_DIRECTORY ${completion_dir})
configure_file(${MERIDIAN_PACKAGING_DIR}/meridian_cli.bash ${completion_dir}/meridian_cli COPYONLY)
file(CREATE_LINK meridian_cli ${completion_dir}/meridian_cli_guarded SYMBOLIC)
install(FILES ${completion_dir}/meridian_cli ${completion_dir}/meridian_cli_guarded
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions COMPONENT programs)

# --- the core for routine authors (package libmeridian-dev) ----------------------------------
# Each public header include/meridian/X.h forwards to the subsystem's header; installed, the
# subsystem's header itself takes the public name, so <meridian/X.h> means the same in both.
file(GLOB public_headers ${PROJECT_SOURCE_DIR}/include/meridian/*.h)
foreach(header IN LISTS public_headers)
  file(STRINGS ${header} forward REGEX "^#include \"[./]*[A-Za-z]+/[A-Za-z]+\\.h\"")
  if(NOT forward MATCHES "\"[./]*([A-Za-z]+/[A-Za-z]+\\.h)\"")
    message(FATAL_ERROR "${header} does not forward to a subsystem's header")
  endif()
  get_filename_component(public_name ${header} NAME)
  install(FILES ${PROJECT_SOURCE_DIR}/${CMAKE_MATCH_1}
          DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/meridian RENAME ${public_name} COMPONENT dev)
endforeach()

set_target_properties(meridian_core PROPERTIES EXPORT_NAME core)
set_target_properties(meridian_core_guarded PROPERTIES EXPORT_NAME core_guarded)
install(TARGETS meridian_core meridian_core_guarded EXPORT MeridianTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}) # the installed include path of Meridian::core
install(EXPORT MeridianTargets NAMESPACE Meridian:: DESTINATION ${MERIDIAN_CMAKE_PACKAGE_DIR}
        COMPONENT dev)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/MeridianConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/MeridianConfig.cmake
                              INSTALL_DESTINATION ${MERIDIAN_CMAKE_PACKAGE_DIR})
# 3.8.0.1 satisfies find_package(Meridian 3.8) and any 3.x up to it; the programs' result files
# and names keep their meaning within a major version.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/MeridianConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/MeridianConfig.cmake
              ${PROJECT_BINARY_DIR}/MeridianConfigVersion.cmake
              ${PROJECT_SOURCE_DIR}/cmake/i386-toolchain.cmake
        DESTINATION ${MERIDIAN_CMAKE_PACKAGE_DIR} COMPONENT dev)

include(${PROJECT_SOURCE_DIR}/cmake/MeridianPackages.cmake)
