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

# The library, where the build installs it: its header, the shared and static libraries, the CMake
# package and the pkg-config files, checked and then set aside (on Windows all below developer/). The
# consumer test builds against them.
if(LIBRARY)
  set(developer "")
  set(shared ${LIBDIR}/libzentrel.so.1 ${LIBDIR}/libzentrel.so)
  if(WINDOWS_LAYOUT)
    set(developer developer/)
    set(shared developer/bin/zentrel.dll developer/${LIBDIR}/libzentrel.dll.a)
  endif()
  foreach(path ${developer}include/zentrel/zentrel.h ${shared} ${developer}${LIBDIR}/libzentrel.a
               ${developer}${LIBDIR}/cmake/zentrel/zentrelConfig.cmake
               ${developer}${LIBDIR}/cmake/zentrel/zentrelConfigVersion.cmake
               ${developer}${LIBDIR}/cmake/zentrel/zentrelTargets.cmake ${developer}${LIBDIR}/pkgconfig/zentrel.pc
               ${developer}${LIBDIR}/pkgconfig/zentrel-static.pc)
    if(NOT path IN_LIST found)
      fail("not installed: ${path}")
    endif()
  endforeach()
  list(FILTER found EXCLUDE REGEX "^${developer}(include/zentrel/zentrel\\.h|bin/zentrel\\.dll|${LIBDIR}/(libzentrel\\.(a|dll\\.a|so[.0-9]*)|cmake/zentrel/zentrel[A-Za-z-]+\\.cmake|pkgconfig/zentrel(-static)?\\.pc))$")
  # The Python module and the parser beside it, where Debian's python3 looks (not on Windows), and the
  # module's example with the documents; the example runs on the installed tree below.
  if(NOT WINDOWS_LAYOUT)
    set(python lib/python3/dist-packages)
    foreach(path ${python}/zentrel/__init__.py ${python}/zentrel/_native.py ${python}/zentrel_index.py
                 share/doc/zentrel-hdr/list_entries.py)
      if(NOT path IN_LIST found)
        fail("not installed: ${path}")
      endif()
    endforeach()
    list(FILTER found EXCLUDE REGEX "^${python}/(zentrel/[a-z_]+\\.py|zentrel_index\\.py)$")
  endif()
endif()
if(WINDOWS_LAYOUT)
  # One flat folder: the programs, the README, the license, the format and the manual pages as text, the
  # PowerShell completions, nothing else.
  set(expected README.txt LICENSE.txt format.txt zentrel-completion.ps1)
  foreach(program IN LISTS PROGRAMS)
    list(APPEND expected ${program}.exe ${program}.txt)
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

# The module's example lists the sample through the installed module and library alone.
find_program(python3 python3)
if(LIBRARY AND NOT WINDOWS_LAYOUT AND python3)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=PYTHONPATH --unset=ZENTREL_LIBRARY --unset=LD_LIBRARY_PATH
                    ${python3} ${PREFIX}/share/doc/zentrel-hdr/list_entries.py ${SAMPLE}
                  OUTPUT_VARIABLE listing ERROR_VARIABLE listing RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT listing MATCHES "^0\t1\t10000\treadme.txt\n.*\n3\t300\t123456\tmüsic/東京.ogg\n$")
    fail("installed list_entries.py on the sample: status ${status}, \"${listing}\"")
  endif()
endif()

if(failures)
  list(JOIN failures "\n  " failures)
  message(FATAL_ERROR "installed programs in ${PREFIX}:\n  ${failures}")
endif()
message(STATUS "installed into ${PREFIX} as the rules say; the installed programs run")
