# The packages, made by CPack from the install rules: a .tar.gz and a .deb from a Linux build, a .zip
# from the Windows cross build. `cmake --workflow --preset package` makes all three in build/packages/.
set(ZENTREL_PACKAGE_MAINTAINER "the zentrel-hdr authors <zentrel-hdr@invalid>" CACHE STRING
  "Who answers for the packages: the Maintainer field of the .deb, as \"Name <address>\"")

set(CPACK_PACKAGE_NAME zentrel-hdr)
set(CPACK_PACKAGE_VENDOR "the zentrel-hdr authors")
set(CPACK_PACKAGE_CONTACT "${ZENTREL_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "byte-exact copy of a zentrel block cache's index, and tools that read caches")
set(CPACK_PACKAGE_DESCRIPTION
  "zentrel-hdr reads the index of a zentrel block-cache file (its header and five
tables), applies the cache's index-area and usage rules as a save would, and
writes that index, and nothing else, to a new file. zentrel-inspect reports on
an index and checks it.")
if(TARGET zentrel-unpack)
  string(APPEND CPACK_PACKAGE_DESCRIPTION "\nzentrel-unpack recovers the cached entries' data.")
endif()
string(APPEND CPACK_PACKAGE_DESCRIPTION "\nThe cache file is only read. Licensed under the MIT license.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
else()
  set(CPACK_GENERATOR TGZ DEB)
  string(TOLOWER "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}" CPACK_SYSTEM_NAME)
endif()

# The .deb. Its long description is the one above, in lines that fit a terminal; its dependencies are
# computed from the programs (dpkg-shlibdeps), never listed by hand.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ZENTREL_PACKAGE_MAINTAINER}")

include(CPack)

# The Windows .zip comes from the cross build's own tree, made by its own workflow; a Linux package build
# makes it on the way when asked, so that one command makes every package.
option(ZENTREL_PACKAGE_WINDOWS "Building also makes the Windows .zip through the package-windows workflow" OFF)
if(ZENTREL_PACKAGE_WINDOWS AND NOT WIN32)
  add_custom_target(windows-package ALL
    COMMAND ${CMAKE_COMMAND} --workflow --preset package-windows
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    COMMENT "Cross-building the Windows .zip"
    USES_TERMINAL
    VERBATIM)
endif()
