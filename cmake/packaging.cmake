# The packages, made by CPack from the install rules: a .tar.gz and a .deb from a Linux build, a .zip
# from the Windows cross build. `cmake --workflow --preset package-linux` makes the first two in
# build/packages/, `cmake --workflow --preset package` all three.
#
# Every package is the same bytes whenever it is made from the same commit: after CPack has made one,
# reproducible_package.cmake makes it again in a fixed order, with fixed times and owners. The .deb gets
# what Debian asks of a package beyond the installed tree from debian_package.cmake.

# No default: a package names a real person or list, and the .deb is not made without one (CI names its
# own). Taken from the environment when the cache has none, so that a workflow can be given one.
set(ZENTREL_PACKAGE_MAINTAINER "" CACHE STRING
  "Who answers for the packages: the Maintainer field of the .deb, as \"Name <address>\"")
if(ZENTREL_PACKAGE_MAINTAINER STREQUAL "" AND NOT "$ENV{ZENTREL_PACKAGE_MAINTAINER}" STREQUAL "")
  set_property(CACHE ZENTREL_PACKAGE_MAINTAINER PROPERTY VALUE "$ENV{ZENTREL_PACKAGE_MAINTAINER}")
endif()

set(CPACK_PACKAGE_NAME zentrel-hdr)
set(CPACK_PACKAGE_VENDOR "the zentrel-hdr authors")
set(CPACK_PACKAGE_CONTACT "${ZENTREL_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "byte-exact copy of a zentrel block cache's index, and tools that read caches")
set(CPACK_PACKAGE_DESCRIPTION
  "zentrel-hdr reads the index of a zentrel block-cache file (its header and five
tables), applies the cache's index-area and usage rules as a save would, and
writes that index, and nothing else, to a new file. zentrel-inspect reports on
an index and checks it. zentrel-unpack recovers the cached entries' data.
The cache file is only read. Licensed under the MIT license.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# The packages' names carry the programs' version (2.0.0-dev between releases); the .deb its Debian form,
# 2.0.0~dev, which sorts before the release it leads to.
set(CPACK_PACKAGE_VERSION ${ZENTREL_VERSION})
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)

# Each package from a build of its own: the .debs from Debian's dynamic linking, the .tar.gz from the
# build with the C++ runtime inside (ZENTREL_STATIC_CXX_RUNTIME), the .zip from the Windows cross build.
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
elseif(ZENTREL_STATIC_CXX_RUNTIME)
  set(CPACK_GENERATOR TGZ)
else()
  set(CPACK_GENERATOR DEB)
endif()
if(NOT WIN32)
  string(TOLOWER "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}" CPACK_SYSTEM_NAME)
endif()

# The .debs, split as Debian splits a library and its tools, one package per install component:
#   zentrel-hdr      the programs, their manual pages, completions and the user's documents;
#   libzentrel1      the shared library under its SONAME (libzentrel.so.1), with a symbols file and the
#                    ldconfig trigger (debian_control.cmake);
#   libzentrel-dev   the header, the static library, the .so link, the CMake and pkg-config files;
#   python3-zentrel  the Python module and the Kaitai-made parser, where Debian's python3 finds them.
# Each has its own synopsis and description (the package's summary above is the .tar.gz's and the
# .zip's), and its dependencies computed from its programs and libraries (dpkg-shlibdeps) beside those
# named here, which tie the library's packages to one version.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_VERSION ${ZENTREL_PACKAGE_VERSION})
set(CPACK_DEBIAN_PACKAGE_SOURCE ${CPACK_PACKAGE_NAME})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ZENTREL_PACKAGE_MAINTAINER}")
set(same_library "libzentrel1 (= ${ZENTREL_PACKAGE_VERSION})")

set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME zentrel-hdr)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SECTION utils)
# For list_entries.py among its documents, the module's example.
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SUGGESTS python3-zentrel)
set(CPACK_DEBIAN_PROGRAMS_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}\n${CPACK_PACKAGE_DESCRIPTION}")

set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME libzentrel1)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_LIBRARY_DESCRIPTION "library that reads, checks and extracts a zentrel cache's index
The zentrel library reads the index of a zentrel block-cache file (its
header and five tables) through a C interface: the header's fields, the
entries and extents with their names in UTF-8, an entry's data, the check
and the save plan of zentrel-inspect, and zentrel-hdr's extraction. This
package holds the shared library. Licensed under the MIT license.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libzentrel-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "${same_library}")
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "development files of the zentrel library
The zentrel library reads, checks and extracts the index of a zentrel
block-cache file through a C interface. This package holds what a program
is built with: the header zentrel/zentrel.h, the static library, the link
to the shared one, the CMake package (find_package(zentrel)) and the
pkg-config files zentrel and zentrel-static. Licensed under the MIT license.")

set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-zentrel)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
set(CPACK_DEBIAN_PYTHON_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "python3, ${same_library}")
set(CPACK_DEBIAN_PYTHON_PACKAGE_SUGGESTS python3-kaitaistruct)
set(CPACK_DEBIAN_PYTHON_DESCRIPTION "Python module over the zentrel library
The module zentrel reads the index of a zentrel block-cache file through
the zentrel library (ctypes): zentrel.open(path) gives the header's fields,
the entries and extents, an entry's data, the check and the save plan, and
zentrel.extract() extracts the index as zentrel-hdr does. Beside it is
zentrel_index, the parser that Kaitai Struct makes from the format's
description (it needs python3-kaitaistruct).
Licensed under the MIT license.")

# What the scripts below read when CPack runs them.
set(CPACK_ZENTREL_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_ZENTREL_PRERELEASE "${ZENTREL_PRERELEASE}")
set(CPACK_ZENTREL_BINDIR ${CMAKE_INSTALL_BINDIR})
set(CPACK_ZENTREL_MANDIR ${CMAKE_INSTALL_MANDIR})
set(CPACK_ZENTREL_STRIP ${CMAKE_STRIP})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/package_run.cmake)
set(CPACK_ZENTREL_LIBRARY_SYMBOLS ${PROJECT_SOURCE_DIR}/lib/libzentrel1.symbols)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian_package.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian_control.cmake
  ${CMAKE_CURRENT_LIST_DIR}/reproducible_package.cmake)

include(CPack)

# The Windows .zip and the .tar.gz come from trees of their own, each made by its own workflow. The package
# workflows build these targets as steps of their own, after the Linux programs and before the .debs, so
# that one command makes every package; nothing else builds them.
if(NOT WIN32 AND NOT ZENTREL_STATIC_CXX_RUNTIME)
  add_custom_target(windows-zip
    COMMAND ${CMAKE_COMMAND} --workflow --preset package-windows
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    COMMENT "Cross-building the Windows .zip (the package-windows workflow)"
    USES_TERMINAL
    VERBATIM)
  add_custom_target(linux-tarball
    COMMAND ${CMAKE_COMMAND} --workflow --preset package-tarball
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    COMMENT "Building the .tar.gz with the C++ runtime inside (the package-tarball workflow)"
    USES_TERMINAL
    VERBATIM)
endif()
