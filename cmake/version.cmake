# The project's version in the forms that its parts need, and as a header, zentrel/version.h, for every
# target that links zentrel_version:
#   ZENTREL_VERSION          what the programs, the manual pages and the file names say: 2.0.0, or 2.0.0-dev
#                            on the way to it (a pre-release as Semantic Versioning writes one);
#   ZENTREL_PACKAGE_VERSION  the .deb's version: 2.0.0, or 2.0.0~dev, which Debian sorts before 2.0.0.
if(ZENTREL_PRERELEASE STREQUAL "")
  set(ZENTREL_VERSION ${PROJECT_VERSION})
  set(ZENTREL_PACKAGE_VERSION ${PROJECT_VERSION})
else()
  set(ZENTREL_VERSION ${PROJECT_VERSION}-${ZENTREL_PRERELEASE})
  set(ZENTREL_PACKAGE_VERSION ${PROJECT_VERSION}~${ZENTREL_PRERELEASE})
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/version.h.in ${PROJECT_BINARY_DIR}/generated/zentrel/version.h @ONLY)
add_library(zentrel_version INTERFACE)
target_include_directories(zentrel_version INTERFACE ${PROJECT_BINARY_DIR}/generated)
