# Builds tests/consumer/ as another project would use the store, three ways, and runs each build on the
# sample: against the tree installed into a fresh prefix, found with find_package(zentrel CONFIG) and with
# pkg-config (a plain compiler command), and with the source tree added as a subdirectory. Run by CTest as
#   cmake -DSOURCE_DIR=... -DBUILD_DIR=... -DWORK_DIR=... -DSAMPLE=... -DGENERATOR=... -DCXX=...
#         -DTOOLCHAIN=... -DEMULATOR=a|b -DEXE_SUFFIX=.exe -P consumer_check.cmake
# with the toolchain file and the emulator of a cross build, empty otherwise.
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" EMULATOR "${EMULATOR}")
set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${output}")
  endif()
endfunction()

set(expected "4 entries, 3 extents, block size 4096
0: block 1, 10000 bytes, readme.txt
1: block 100, 16384 bytes, photos/cat.jpg
2: block 200, 4096 bytes, notes.md
3: block 300, 123456 bytes, m\\u00fcsic/\\u6771\\u4eac.ogg
a save would go through
")
function(check_reader what program)
  execute_process(COMMAND ${EMULATOR} ${program} ${SAMPLE} RESULT_VARIABLE status OUTPUT_VARIABLE said)
  string(REPLACE "\r\n" "\n" said "${said}")
  if(NOT status EQUAL 0 OR NOT said STREQUAL expected)
    message(FATAL_ERROR "${what}: status ${status}, said\n${said}\nexpected\n${expected}")
  endif()
  message(STATUS "${what}: reads the sample")
endfunction()

run("cmake --install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

set(configure ${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/consumer -G ${GENERATOR} -DCMAKE_BUILD_TYPE=Release
  -DCMAKE_CXX_COMPILER=${CXX})
if(TOOLCHAIN)
  # A cross build finds packages below its target's root only: the package is named by its folder.
  list(APPEND configure -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN} -Dzentrel_DIR=${prefix}/lib/cmake/zentrel)
else()
  list(APPEND configure -DCMAKE_PREFIX_PATH=${prefix})
endif()

# find_package(zentrel CONFIG REQUIRED) on the installed tree.
run("configuring against the installed package" ${configure} -B ${WORK_DIR}/package -DZENTREL_CONSUME=package)
run("building against the installed package" ${CMAKE_COMMAND} --build ${WORK_DIR}/package)
check_reader("find_package(zentrel)" ${WORK_DIR}/package/read-cache${EXE_SUFFIX})

# pkg-config, then the compiler alone.
set(ENV{PKG_CONFIG_LIBDIR} ${prefix}/lib/pkgconfig)
execute_process(COMMAND pkg-config --cflags --libs zentrel RESULT_VARIABLE status OUTPUT_VARIABLE flags
                OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "pkg-config --cflags --libs zentrel failed: ${status}")
endif()
separate_arguments(flags UNIX_COMMAND "${flags}")
set(static "")
if(TOOLCHAIN)
  set(static -static)  # as the cross build links its programs, so that they need no MinGW DLL
endif()
file(MAKE_DIRECTORY ${WORK_DIR}/pkg-config)
run("compiling with pkg-config's flags" ${CXX} ${SOURCE_DIR}/tests/consumer/read_cache.cc ${flags} ${static}
  -o ${WORK_DIR}/pkg-config/read-cache${EXE_SUFFIX})
check_reader("pkg-config zentrel" ${WORK_DIR}/pkg-config/read-cache${EXE_SUFFIX})

# add_subdirectory of the source tree, under the same names.
run("configuring with the tree as a subdirectory" ${configure} -B ${WORK_DIR}/subdirectory
  -DZENTREL_CONSUME=subdirectory -DZENTREL_SOURCE_DIR=${SOURCE_DIR})
run("building with the tree as a subdirectory" ${CMAKE_COMMAND} --build ${WORK_DIR}/subdirectory)
check_reader("add_subdirectory" ${WORK_DIR}/subdirectory/read-cache${EXE_SUFFIX})
