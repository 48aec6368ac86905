# The library for other programs (ZENTREL_INSTALL_LIBRARY): `cmake --install` adds
#   include/zentrel/zentrel.h, the one public header (C),
#   lib/ the shared library (libzentrel.so.1 and its .so link; on Windows zentrel.dll in bin/ and its
#     import library libzentrel.dll.a) and the static one (libzentrel.a),
#   lib/cmake/zentrel/ the CMake package (zentrelConfig.cmake, its version file and the exported targets
#     zentrel::zentrel, shared, and zentrel::zentrel_static), and
#   lib/pkgconfig/zentrel.pc (shared) and zentrel-static.pc,
# under the prefix and relative to it, so that the tree can be installed anywhere. On Windows it all goes
# below developer/, beside the programs' flat folder. The store's C++ (CacheIndex) is the programs' own
# and is not installed.
include(CMakePackageConfigHelpers)

set(zentrel_developer_dir .)
if(WIN32)
  set(zentrel_developer_dir developer)
endif()
set(zentrel_include_dir ${zentrel_developer_dir}/${CMAKE_INSTALL_INCLUDEDIR})
set(zentrel_lib_dir ${zentrel_developer_dir}/${CMAKE_INSTALL_LIBDIR})
cmake_path(NORMAL_PATH zentrel_include_dir)
cmake_path(NORMAL_PATH zentrel_lib_dir)

install(FILES ${PROJECT_SOURCE_DIR}/include/zentrel/zentrel.h DESTINATION ${zentrel_include_dir}/zentrel)
install(TARGETS zentrel zentrel_static EXPORT zentrelTargets
  LIBRARY DESTINATION ${zentrel_lib_dir} NAMELINK_COMPONENT Unspecified
  ARCHIVE DESTINATION ${zentrel_lib_dir}
  RUNTIME DESTINATION ${zentrel_developer_dir}/${CMAKE_INSTALL_BINDIR}
  INCLUDES DESTINATION ${zentrel_include_dir})
set(zentrel_cmake_dir ${zentrel_lib_dir}/cmake/zentrel)
install(EXPORT zentrelTargets NAMESPACE zentrel:: DESTINATION ${zentrel_cmake_dir})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/zentrelConfig.cmake.in
  ${PROJECT_BINARY_DIR}/zentrelConfig.cmake INSTALL_DESTINATION ${zentrel_cmake_dir})
# Any 2.x serves a project written against 2.y for y up to x.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/zentrelConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/zentrelConfig.cmake ${PROJECT_BINARY_DIR}/zentrelConfigVersion.cmake
  DESTINATION ${zentrel_cmake_dir})

# pkg-config finds the prefix from the .pc file's own place. The static library's C++ needs its runtime
# when a C program links it; on Windows the system's DLLs as well.
file(RELATIVE_PATH zentrel_pc_prefix /${zentrel_lib_dir}/pkgconfig /)
string(REGEX REPLACE "/$" "" zentrel_pc_prefix "${zentrel_pc_prefix}")
set(zentrel_pc_includedir ${zentrel_include_dir})
set(zentrel_pc_libdir ${zentrel_lib_dir})
set(zentrel_pc_static_libs "-lstdc++ -lm")
if(WIN32)
  string(APPEND zentrel_pc_static_libs " -lntdll -lshell32 -lole32")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/zentrel.pc.in ${PROJECT_BINARY_DIR}/zentrel.pc @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/zentrel-static.pc.in ${PROJECT_BINARY_DIR}/zentrel-static.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/zentrel.pc ${PROJECT_BINARY_DIR}/zentrel-static.pc
  DESTINATION ${zentrel_lib_dir}/pkgconfig)
