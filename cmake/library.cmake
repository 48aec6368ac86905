# The library for other programs (ZENTREL_INSTALL_LIBRARY): `cmake --install` adds
#   include/zentrel/zentrel.h, the one public header (C),
#   lib/ the shared library (libzentrel.so.1 and its .so link; on Windows zentrel.dll in bin/ and its
#     import library libzentrel.dll.a) and the static one (libzentrel.a),
#   lib/cmake/zentrel/ the CMake package (zentrelConfig.cmake, its version file and the exported targets
#     zentrel::zentrel, shared, and zentrel::zentrel_static), and
#   lib/pkgconfig/zentrel.pc (shared) and zentrel-static.pc, and
#   lib/python3/dist-packages/ the Python module zentrel and the Kaitai-made parser zentrel_index beside it,
#     where Debian's python3 finds them below /usr (not on Windows),
# under the prefix and relative to it, so that the tree can be installed anywhere. On Windows it all goes
# below developer/, beside the programs' flat folder. The store's C++ (CacheIndex) is the programs' own
# and is not installed.
#
# The components are the Debian packages (packaging.cmake): `library` (libzentrel1) the shared library
# under its SONAME, `development` (libzentrel-dev) everything a program is built with, `python`
# (python3-zentrel) the module.
include(CMakePackageConfigHelpers)

set(zentrel_developer_dir .)
if(WIN32)
  set(zentrel_developer_dir developer)
endif()
set(zentrel_include_dir ${zentrel_developer_dir}/${CMAKE_INSTALL_INCLUDEDIR})
set(zentrel_lib_dir ${zentrel_developer_dir}/${CMAKE_INSTALL_LIBDIR})
cmake_path(NORMAL_PATH zentrel_include_dir)
cmake_path(NORMAL_PATH zentrel_lib_dir)

install(FILES ${PROJECT_SOURCE_DIR}/include/zentrel/zentrel.h DESTINATION ${zentrel_include_dir}/zentrel
  COMPONENT development)
install(TARGETS zentrel zentrel_static EXPORT zentrelTargets
  LIBRARY DESTINATION ${zentrel_lib_dir} COMPONENT library NAMELINK_COMPONENT development
  ARCHIVE DESTINATION ${zentrel_lib_dir} COMPONENT development
  RUNTIME DESTINATION ${zentrel_developer_dir}/${CMAKE_INSTALL_BINDIR} COMPONENT library
  INCLUDES DESTINATION ${zentrel_include_dir})
set(zentrel_cmake_dir ${zentrel_lib_dir}/cmake/zentrel)
install(EXPORT zentrelTargets NAMESPACE zentrel:: DESTINATION ${zentrel_cmake_dir} COMPONENT development)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/zentrelConfig.cmake.in
  ${PROJECT_BINARY_DIR}/zentrelConfig.cmake INSTALL_DESTINATION ${zentrel_cmake_dir})
# Any 2.x serves a project written against 2.y for y up to x.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/zentrelConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/zentrelConfig.cmake ${PROJECT_BINARY_DIR}/zentrelConfigVersion.cmake
  DESTINATION ${zentrel_cmake_dir} COMPONENT development)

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
  DESTINATION ${zentrel_lib_dir}/pkgconfig COMPONENT development)

# The Python module, with the parser of zentrel_index.ksy beside it (python_parser.cmake). Debian's python3
# looks in /usr/lib/python3/dist-packages; below another prefix the module finds the library in lib/ of
# its own tree, and docs/list_entries.py the module from the documents' folder.
if(NOT WIN32)
  set(ZENTREL_INSTALL_PYTHONDIR lib/python3/dist-packages)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/bindings/python/zentrel DESTINATION ${ZENTREL_INSTALL_PYTHONDIR}
    COMPONENT python FILES_MATCHING PATTERN *.py PATTERN __pycache__ EXCLUDE)
  install(FILES ${ZENTREL_PYTHON_PARSER} DESTINATION ${ZENTREL_INSTALL_PYTHONDIR} COMPONENT python)
endif()
