# The Debian packages, built by CPack's DEB generator from the install components (see
# cmake/MeridianInstall.cmake; scripts/package.sh builds both):
#   meridian_<version>_i386.deb         component programs
#   libmeridian-dev_<version>_i386.deb  component dev
# The programs' dependencies are read off the shared libraries they link (dpkg-shlibdeps), so
# installing the package brings Qt and the rest.
set(MERIDIAN_MAINTAINER "Meridian maintainers <maintainers@meridian.invalid>")

# Each package's copyright and changelog, as Debian keeps them in its doc folder (the
# packages are native, so the changelog is changelog.gz).
foreach(component_package programs:meridian dev:libmeridian-dev)
  string(REPLACE ":" ";" component_package ${component_package})
  list(GET component_package 0 component)
  list(GET component_package 1 package)
  set(PACKAGE ${package})
  set(VERSION ${PROJECT_VERSION})
  set(MAINTAINER ${MERIDIAN_MAINTAINER})
  set(debian_dir ${PROJECT_BINARY_DIR}/debian/${package})
  configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/changelog.in
                 ${debian_dir}/changelog @ONLY)
  add_custom_command(OUTPUT ${debian_dir}/changelog.gz
    COMMAND gzip -9n -c ${debian_dir}/changelog > ${debian_dir}/changelog.gz
    DEPENDS ${debian_dir}/changelog)
  add_custom_target(debian_changelog_${component} ALL DEPENDS ${debian_dir}/changelog.gz)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/copyright ${debian_dir}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME meridian)
set(CPACK_PACKAGE_VENDOR "The Meridian developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${MERIDIAN_MAINTAINER})
# Each component's description starts with its own synopsis line; CPack would put the
# project's summary in front of it, so the summary is dropped when the packages are made.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/MeridianCPackProject.cmake)
file(WRITE ${CPACK_PROJECT_CONFIG_FILE} "unset(CPACK_PACKAGE_DESCRIPTION_SUMMARY)\n")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL programs dev)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE i386)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${MERIDIAN_MAINTAINER})

set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME meridian)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SECTION devel)
string(CONCAT CPACK_COMPONENT_PROGRAMS_DESCRIPTION
    "StrCopy benchmark and validation tool\n"
    "Meridian validates and benchmarks 75 hand-written 32-bit x86\n"
    "implementations of StrCopy and routines of your own loaded from shared\n"
    "objects. The package holds the window program meridian, the command-line\n"
    "program meridian_cli for scripts and meridian_report, which makes tables\n"
    "and charts of the results of many machines, with their guarded builds,\n"
    "man pages, a desktop entry and a bash completion.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libmeridian-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
# The core links the system-call filter's library.
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "libseccomp-dev")
string(CONCAT CPACK_COMPONENT_DEV_DESCRIPTION
    "StrCopy benchmark and validation tool - core library\n"
    "The core of Meridian for routine authors: the static libraries\n"
    "meridian_core and meridian_core_guarded with the validation suite and the\n"
    "sub-benchmarks, their headers and a CMake package, find_package(Meridian)\n"
    "with the target Meridian::core. Projects build with the i386 toolchain\n"
    "file in the package's CMake folder.")

include(CPack)
