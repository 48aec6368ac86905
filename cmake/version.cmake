# The project's version as a header, zentrel/version.h, for every target that links zentrel_version.
configure_file(${CMAKE_CURRENT_LIST_DIR}/version.h.in ${PROJECT_BINARY_DIR}/generated/zentrel/version.h @ONLY)
add_library(zentrel_version INTERFACE)
target_include_directories(zentrel_version INTERFACE ${PROJECT_BINARY_DIR}/generated)
