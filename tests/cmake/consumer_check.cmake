# Builds tests/consumer/ as another project would use the library, three ways, each against the shared
# and the static library, and runs each program on the sample and on a text file (no index of a version
# the library reads): against the tree installed into a fresh prefix, found with
# find_package(zentrel CONFIG) and with pkg-config (a plain C compiler command), and with the source tree
# added as a subdirectory. Run by CTest as
#   cmake -DSOURCE_DIR=... -DBUILD_DIR=... -DWORK_DIR=... -DSAMPLE=... -DGENERATOR=... -DCXX=...
#         -DTOOLCHAIN=... -DEMULATOR=a|b -DEXE_SUFFIX=.exe -P consumer_check.cmake
# with the toolchain file and the emulator of a cross build, empty otherwise. With -DINSTALLED=PREFIX
# (and -DLIBDIR=lib/x86_64-linux-gnu where the library lies there) it builds against a tree that is
# installed already, such as the Debian packages unpacked (.ci/check_packages), with find_package and
# pkg-config alone.
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" EMULATOR "${EMULATOR}")
if(NOT LIBDIR)
  set(LIBDIR lib)
endif()
set(prefix ${WORK_DIR}/prefix)
if(INSTALLED)
  set(prefix ${INSTALLED})
endif()
file(REMOVE_RECURSE ${WORK_DIR})
# The C compiler beside the C++ one: g++ and gcc, c++ and cc, clang++ and clang.
string(REGEX REPLACE "g\\+\\+(-[a-z0-9]+)?$" "gcc\\1" CC "${CXX}")
string(REGEX REPLACE "c\\+\\+$" "cc" CC "${CC}")
string(REGEX REPLACE "clang\\+\\+$" "clang" CC "${CC}")

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${output}")
  endif()
endfunction()

file(MAKE_DIRECTORY ${WORK_DIR}/files)
# A text file, whose first bytes read as a version the library does not read: its header alone, no rows.
string(REPEAT "root:x:0:0:root:/root:/bin/bash\n" 20 text)
file(WRITE ${WORK_DIR}/files/passwd "${text}")

set(expected_sample "4 entries, 3 extents, block size 4096
0: block 1, 10000 bytes, readme.txt
1: block 100, 16384 bytes, photos/cat.jpg
2: block 200, 4096 bytes, notes.md
3: block 300, 123456 bytes, müsic/東京.ogg
a save would go through
")
set(expected_passwd "not a zentrel index of a version this library reads: its header alone can be had: version 0x746f6f72, 0 rows read
")
function(check_reader what program)
  foreach(case sample passwd)
    set(file ${SAMPLE})
    if(case STREQUAL "passwd")
      set(file ${WORK_DIR}/files/passwd)
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${prefix}/${LIBDIR} ${EMULATOR} ${program} ${file}
                    RESULT_VARIABLE status OUTPUT_VARIABLE said ERROR_VARIABLE said)
    string(REPLACE "\r\n" "\n" said "${said}")
    if(NOT said STREQUAL expected_${case})
      message(FATAL_ERROR "${what} on the ${case}: status ${status}, said\n${said}\nexpected\n${expected_${case}}")
    endif()
  endforeach()
  message(STATUS "${what}: reads the sample, and a text file gives no rows")
endfunction()

if(NOT INSTALLED)
  run("cmake --install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
endif()
set(developer ${prefix})
if(TOOLCHAIN)
  set(developer ${prefix}/developer)
endif()

set(configure ${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/consumer -G ${GENERATOR} -DCMAKE_BUILD_TYPE=Release
  -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_C_COMPILER=${CC})
if(TOOLCHAIN)
  # A cross build finds packages below its target's root only: the package is named by its folder.
  list(APPEND configure -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN} -Dzentrel_DIR=${developer}/${LIBDIR}/cmake/zentrel)
else()
  list(APPEND configure -DCMAKE_PREFIX_PATH=${prefix})
endif()

# find_package(zentrel CONFIG REQUIRED) on the installed tree.
run("configuring against the installed package" ${configure} -B ${WORK_DIR}/package -DZENTREL_CONSUME=package)
run("building against the installed package" ${CMAKE_COMMAND} --build ${WORK_DIR}/package)
check_reader("find_package(zentrel), shared" ${WORK_DIR}/package/read-cache${EXE_SUFFIX})
check_reader("find_package(zentrel), static" ${WORK_DIR}/package/read-cache-static${EXE_SUFFIX})
check_reader("find_package(zentrel), C++" ${WORK_DIR}/package/read-cache-cpp${EXE_SUFFIX})

# pkg-config, then the C compiler alone, as C99.
set(ENV{PKG_CONFIG_LIBDIR} ${developer}/${LIBDIR}/pkgconfig)
file(MAKE_DIRECTORY ${WORK_DIR}/pkg-config)
foreach(package zentrel zentrel-static)
  execute_process(COMMAND pkg-config --cflags --libs ${package} RESULT_VARIABLE status OUTPUT_VARIABLE flags
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "pkg-config --cflags --libs ${package} failed: ${status}")
  endif()
  if(flags MATCHES "-std=")
    message(FATAL_ERROR "pkg-config's flags for ${package} choose a language standard: ${flags}")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  set(static "")
  if(TOOLCHAIN AND package STREQUAL "zentrel-static")
    # As the cross build links its programs, so that they need no MinGW DLL. (Against the DLL it would
    # take the static library in its place: -static links no import library.)
    set(static -static)
  endif()
  set(program ${WORK_DIR}/pkg-config/read-cache-${package}${EXE_SUFFIX})
  run("compiling with pkg-config's flags for ${package}" ${CC} -std=c99 -pedantic -Wall -Werror
    ${SOURCE_DIR}/tests/consumer/read_cache.c ${flags} ${static} -o ${program})
  if(TOOLCHAIN AND package STREQUAL "zentrel")
    file(COPY ${developer}/bin/zentrel.dll DESTINATION ${WORK_DIR}/pkg-config)
  endif()
  check_reader("pkg-config ${package}" ${program})
endforeach()

# add_subdirectory of the source tree, under the same names.
if(INSTALLED)
  return()
endif()
run("configuring with the tree as a subdirectory" ${configure} -B ${WORK_DIR}/subdirectory
  -DZENTREL_CONSUME=subdirectory -DZENTREL_SOURCE_DIR=${SOURCE_DIR})
run("building with the tree as a subdirectory" ${CMAKE_COMMAND} --build ${WORK_DIR}/subdirectory)
check_reader("add_subdirectory, shared" ${WORK_DIR}/subdirectory/read-cache${EXE_SUFFIX})
check_reader("add_subdirectory, static" ${WORK_DIR}/subdirectory/read-cache-static${EXE_SUFFIX})
