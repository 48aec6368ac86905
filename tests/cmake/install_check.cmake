# Installs the build into a fresh prefix and holds the result to the install rules: the programs, the
# manual pages carrying the version, the documents, each where it belongs and nothing anywhere else; then
# runs the installed programs. Run by CTest as
#   cmake -DBUILD_DIR=... -DPREFIX=... -DVERSION=... -DPROGRAMS=a|b -DWINDOWS_LAYOUT=ON|OFF
#         -DEMULATOR=a|b -DEXE_SUFFIX=.exe -DMANDOC=... -DLIBRARY=ON|OFF -DLIBDIR=lib -DSAMPLE=...
#         -DSOURCE_DIR=...
#         -P install_check.cmake
# (lists separated by | so that they pass through the command line whole).
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" PROGRAMS "${PROGRAMS}")
string(REPLACE "|" ";" EMULATOR "${EMULATOR}")

set(failures "")
macro(fail message)
  list(APPEND failures "${message}")
endmacro()

file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX} RESULT_VARIABLE status
                OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install ${BUILD_DIR} --prefix ${PREFIX} failed: ${status}")
endif()

# Whatever the install wrote, by its own account, lies inside the prefix.
file(STRINGS ${BUILD_DIR}/install_manifest.txt written)
foreach(path IN LISTS written)
  cmake_path(IS_PREFIX PREFIX "${path}" NORMALIZE inside)
  if(NOT inside)
    fail("written outside the prefix: ${path}")
  endif()
endforeach()

file(GLOB_RECURSE found LIST_DIRECTORIES false RELATIVE ${PREFIX} ${PREFIX}/*)

# The store as a library, where the build installs it: its headers, libraries, CMake package and
# pkg-config file, checked and then set aside. The consumer test builds against them.
if(LIBRARY)
  foreach(path include/zentrel/index.h include/zentrel/index/cache_index.h include/zentrel/platform/file.h
               ${LIBDIR}/cmake/zentrel/zentrelConfig.cmake ${LIBDIR}/cmake/zentrel/zentrelConfigVersion.cmake
               ${LIBDIR}/cmake/zentrel/zentrelTargets.cmake ${LIBDIR}/pkgconfig/zentrel.pc)
    if(NOT path IN_LIST found)
      fail("not installed: ${path}")
    endif()
  endforeach()
  list(FILTER found EXCLUDE REGEX "^(include/zentrel/.+\\.h|${LIBDIR}/(libzentrel_(index|memory)\\.a|cmake/zentrel/zentrel[A-Za-z-]+\\.cmake|pkgconfig/zentrel\\.pc))$")
endif()
if(WINDOWS_LAYOUT)
  # One flat folder: the programs, the README and the license, the PowerShell completions, nothing else.
  set(expected README.txt LICENSE.txt zentrel-completion.ps1)
  foreach(program IN LISTS PROGRAMS)
    list(APPEND expected ${program}.exe)
    set(installed_${program} ${PREFIX}/${program}.exe)
  endforeach()
  list(SORT expected)
  list(SORT found)
  if(NOT found STREQUAL expected)
    fail("installed [${found}], expected [${expected}]")
  endif()
  # Every line feed follows a carriage return (file(READ) as text would hide them: read as bytes).
  foreach(text README.txt LICENSE.txt)
    file(READ ${PREFIX}/${text} content HEX)
    string(REGEX REPLACE "(..)" "\\1;" bytes "${content}")
    set(previous "")
    set(line_ends 0)
    foreach(byte IN LISTS bytes)
      if(byte STREQUAL "0a")
        math(EXPR line_ends "${line_ends} + 1")
        if(NOT previous STREQUAL "0d")
          fail("${text} does not end its lines with CR LF")
          break()
        endif()
      endif()
      set(previous ${byte})
    endforeach()
    if(line_ends EQUAL 0)
      fail("${text} holds no line")
    endif()
  endforeach()
else()
  set(required share/doc/zentrel-hdr/README.md share/doc/zentrel-hdr/LICENSE share/doc/zentrel-hdr/CHANGELOG.md
    share/doc/zentrel-hdr/format.md share/misc/zentrel.magic)
  # The JSON Schemas that the manual pages name, each under its name in docs/schemas/.
  file(GLOB schemas RELATIVE ${SOURCE_DIR}/docs ${SOURCE_DIR}/docs/schemas/*.schema.json)
  list(TRANSFORM schemas PREPEND share/doc/zentrel-hdr/)
  list(APPEND required ${schemas})
  set(expected_bin "")
  foreach(program IN LISTS PROGRAMS)
    list(APPEND required bin/${program} share/man/man1/${program}.1 share/bash-completion/completions/${program}
      share/fish/vendor_completions.d/${program}.fish)
    list(APPEND expected_bin bin/${program})
    set(installed_${program} ${PREFIX}/bin/${program})
    file(STRINGS ${PREFIX}/share/man/man1/${program}.1 title REGEX "^\\.TH ")
    if(NOT title MATCHES "\"zentrel-hdr ${VERSION}\"")
      fail("${program}.1 does not carry version ${VERSION}: ${title}")
    endif()
    if(MANDOC)
      execute_process(COMMAND ${MANDOC} -T lint -W all ${PREFIX}/share/man/man1/${program}.1
                      OUTPUT_VARIABLE lint ERROR_VARIABLE lint RESULT_VARIABLE status)
      if(NOT status EQUAL 0)
        fail("mandoc -T lint -W all ${program}.1: ${lint}")
      endif()
    endif()
  endforeach()
  foreach(path IN LISTS required)
    if(NOT path IN_LIST found)
      fail("not installed: ${path}")
    endif()
  endforeach()
  foreach(path IN LISTS found)
    if(path MATCHES "^bin/")
      if(NOT path IN_LIST expected_bin)
        fail("not a program of the project: ${path}")
      endif()
    elseif(NOT path MATCHES "^share/(man/man1/[^/]+\\.1|bash-completion/completions/[^/]+|fish/vendor_completions.d/[^/]+\\.fish|misc/zentrel\\.magic)$"
           AND NOT path MATCHES "^share/doc/zentrel-hdr/")
      fail("installed where nothing belongs: ${path}")
    endif()
  endforeach()
endif()

if(failures)
  list(JOIN failures "\n  " failures)
  message(FATAL_ERROR "install into ${PREFIX}:\n  ${failures}")
endif()

# The installed programs run: the version, and the sample's index extracted as the build's own tool does.
execute_process(COMMAND ${EMULATOR} ${installed_zentrel-inspect} --version OUTPUT_VARIABLE version_line
                RESULT_VARIABLE status)
string(STRIP "${version_line}" version_line)
if(NOT status EQUAL 0 OR NOT version_line STREQUAL "zentrel-inspect ${VERSION}")
  fail("installed zentrel-inspect --version: status ${status}, \"${version_line}\"")
endif()
execute_process(COMMAND ${EMULATOR} ${installed_zentrel-hdr} ${SAMPLE} ${PREFIX}/sample.hdr
                OUTPUT_VARIABLE said RESULT_VARIABLE status)
string(STRIP "${said}" said)
if(NOT status EQUAL 0 OR NOT said STREQUAL "done")
  fail("installed zentrel-hdr on the sample: status ${status}, \"${said}\"")
endif()
execute_process(COMMAND ${EMULATOR} ${BUILD_DIR}/hdr/zentrel-hdr${EXE_SUFFIX} ${SAMPLE} ${PREFIX}/build-tree.hdr
                OUTPUT_QUIET RESULT_VARIABLE status)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${PREFIX}/sample.hdr ${PREFIX}/build-tree.hdr
                RESULT_VARIABLE different)
if(NOT status EQUAL 0 OR different)
  fail("the installed zentrel-hdr's output differs from the build's")
endif()

if(failures)
  list(JOIN failures "\n  " failures)
  message(FATAL_ERROR "installed programs in ${PREFIX}:\n  ${failures}")
endif()
message(STATUS "installed into ${PREFIX} as the rules say; the installed programs run")
