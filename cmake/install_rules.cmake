# What `cmake --install` puts under its prefix, and nothing outside it: every destination is relative.
#
# On Linux and other POSIX systems the usual tree: the programs in bin/, the documents in
# share/doc/zentrel-hdr/, a manual page per program in share/man/man1/, the shell completions where bash
# and fish look for them. On Windows one flat folder, as the .zip unpacks: the programs side by side
# (zentrel-hdr writes its output beside itself), the documents as text files that Notepad opens on a double
# click, and the PowerShell completions.
include(GNUInstallDirs)

set(zentrel_programs zentrel-hdr zentrel-inspect zentrel-unpack)

# The documents, in one place: a new one is a word on one of these lines. On Linux these files of the
# source tree, and whatever docs/ holds but the manual pages' sources and the Windows folder's README, go to
# the documentation folder (the .deb has its copyright file in the place of LICENSE: debian_package.cmake).
# In the Windows folder each SOURCE:NAME is the source file as CR LF text under that name, the version filled
# in: a README for a person with the programs alone, and the license.
set(zentrel_linux_documents README.md LICENSE CHANGELOG.md)
set(zentrel_windows_documents docs/windows/README.txt:README.txt LICENSE:LICENSE.txt)

# The manual pages carry the project's version, filled in here.
set(ZENTREL_MAN_PAGES "")
foreach(program IN LISTS zentrel_programs)
  configure_file(${PROJECT_SOURCE_DIR}/docs/man/${program}.1.in ${PROJECT_BINARY_DIR}/man/${program}.1 @ONLY)
  list(APPEND ZENTREL_MAN_PAGES ${PROJECT_BINARY_DIR}/man/${program}.1)
endforeach()

if(WIN32)
  install(TARGETS ${zentrel_programs} RUNTIME DESTINATION .)
  foreach(text IN LISTS zentrel_windows_documents)
    string(REPLACE ":" ";" text ${text})
    list(GET text 0 source)
    list(GET text 1 target)
    file(READ ${PROJECT_SOURCE_DIR}/${source} content)
    string(CONFIGURE "${content}" content @ONLY)
    string(REPLACE "\r\n" "\n" content "${content}")
    string(REPLACE "\n" "\r\n" content "${content}")
    file(WRITE ${PROJECT_BINARY_DIR}/windows-text/${target} "${content}")
    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
      ${PROJECT_SOURCE_DIR}/${source})
    install(FILES ${PROJECT_BINARY_DIR}/windows-text/${target} DESTINATION .)
  endforeach()
  install(FILES ${PROJECT_SOURCE_DIR}/completions/zentrel-completion.ps1 DESTINATION .)
  return()
endif()

install(TARGETS ${zentrel_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${ZENTREL_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# bash-completion loads a program's completion by the program's name; one file serves all three.
foreach(program IN LISTS zentrel_programs)
  install(FILES ${PROJECT_SOURCE_DIR}/completions/zentrel.bash
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions RENAME ${program})
  install(FILES ${PROJECT_SOURCE_DIR}/completions/${program}.fish
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/fish/vendor_completions.d)
endforeach()

list(TRANSFORM zentrel_linux_documents PREPEND ${PROJECT_SOURCE_DIR}/)
install(FILES ${zentrel_linux_documents} DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}
  PATTERN man EXCLUDE PATTERN windows EXCLUDE PATTERN CMakeLists.txt EXCLUDE PATTERN zentrel.magic EXCLUDE
  PATTERN conformance EXCLUDE)
# The file(1) magic beside the system's, where a system without documents (dpkg's path-exclude of
# /usr/share/doc) still has it: file -m /usr/share/misc/magic:/usr/share/misc/zentrel.magic FILE.
install(FILES ${PROJECT_SOURCE_DIR}/docs/zentrel.magic DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/misc)
# The Python parser of zentrel_index.ksy, where the build makes it (python_parser.cmake), beside the
# description and docs/list_entries.py, its example.
if(NOT ZENTREL_PYTHON_PARSER STREQUAL "")
  install(FILES ${ZENTREL_PYTHON_PARSER} DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()
