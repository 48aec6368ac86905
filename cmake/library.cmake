# The store as a library for other projects (ZENTREL_INSTALL_LIBRARY): `cmake --install` adds
#   include/zentrel/index.h and the headers it includes,
#   lib/ the static libraries zentrel_index and zentrel_memory,
#   lib/cmake/zentrel/ the CMake package (zentrelConfig.cmake, its version file and the exported targets
#     zentrel::index and zentrel::memory), and
#   lib/pkgconfig/zentrel.pc,
# under the prefix and relative to it, so that the tree can be installed anywhere.
include(CMakePackageConfigHelpers)

# The public headers. Inside the tree they include one another as "index/..." and "platform/..."; as
# installed, below include/zentrel/, each such include names "zentrel/index/..." and "zentrel/platform/...",
# so that a consumer searches include/ alone and no header of its own can stand in for one of these.
set(zentrel_public_headers include/zentrel/index.h index/cache_index.h index/format.h index/name_table.h
  index/table.h platform/file.h platform/page_memory.h)
set(zentrel_public_dir ${PROJECT_BINARY_DIR}/public-headers)
file(REMOVE_RECURSE ${zentrel_public_dir})
foreach(header IN LISTS zentrel_public_headers)
  file(READ ${PROJECT_SOURCE_DIR}/${header} text)
  string(REGEX REPLACE "#include \"(index|platform)/" "#include \"zentrel/\\1/" text "${text}")
  # A public header includes only the standard library and the other public headers.
  string(REGEX MATCHALL "#include \"[^\"]+\"" includes "${text}")
  foreach(include IN LISTS includes)
    string(REGEX REPLACE "#include \"zentrel/(.+)\"" "\\1" included "${include}")
    if(NOT included IN_LIST zentrel_public_headers)
      message(FATAL_ERROR "${header}: ${include} is not a public header of the library")
    endif()
  endforeach()
  string(REGEX REPLACE "^include/zentrel/" "" installed ${header})
  file(WRITE ${zentrel_public_dir}/zentrel/${installed} "${text}")
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${header})
endforeach()
install(DIRECTORY ${zentrel_public_dir}/zentrel DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

install(TARGETS zentrel_index zentrel_memory EXPORT zentrelTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
set(zentrel_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/zentrel)
install(EXPORT zentrelTargets NAMESPACE zentrel:: DESTINATION ${zentrel_cmake_dir})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/zentrelConfig.cmake.in
  ${PROJECT_BINARY_DIR}/zentrelConfig.cmake INSTALL_DESTINATION ${zentrel_cmake_dir})
# Any 1.x serves a project written against 1.y for y up to x.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/zentrelConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/zentrelConfig.cmake ${PROJECT_BINARY_DIR}/zentrelConfigVersion.cmake
  DESTINATION ${zentrel_cmake_dir})

# pkg-config finds the prefix from the .pc file's own place.
file(RELATIVE_PATH zentrel_pc_prefix /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" zentrel_pc_prefix "${zentrel_pc_prefix}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/zentrel.pc.in ${PROJECT_BINARY_DIR}/zentrel.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/zentrel.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
