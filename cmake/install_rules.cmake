# What `cmake --install` puts under its prefix, and nothing outside it: every destination is relative.
# Each rule names its component, the Debian package that holds it (packaging.cmake): `programs`
# (zentrel-hdr: the programs, their manual pages, completions and the user's documents) here, `library`,
# `development` and `python` in library.cmake.
#
# On Linux and other POSIX systems the usual tree: the programs in bin/, the documents in
# share/doc/zentrel-hdr/, a manual page per program in share/man/man1/, the shell completions where bash
# and fish look for them. On Windows one flat folder, as the .zip unpacks: the programs side by side
# (zentrel-hdr writes its output beside itself), the documents as text files that Notepad opens on a double
# click, and the PowerShell completions.
include(GNUInstallDirs)

set(zentrel_programs zentrel-hdr zentrel-inspect zentrel-unpack)

# The documents, in one place: a new one is a word on one of these lines. On Linux these files of the
# source tree, and whatever docs/ holds for a user (not the manual pages' sources, the Windows folder's
# README or the developers' documents), go to the documentation folder (the .deb has its copyright file in the place of LICENSE: debian_package.cmake).
# In the Windows folder each SOURCE:NAME is the source file as CR LF text under that name, the version filled
# in: a README for a person with the programs alone, the license and the format; the manual pages are
# rendered as text beside them.
set(zentrel_linux_documents README.md LICENSE CHANGELOG.md)
set(zentrel_windows_documents docs/windows/README.txt:README.txt LICENSE:LICENSE.txt docs/format.md:format.txt)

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
  # The manual pages as text (mandoc renders them), for a Windows reader without man(1).
  find_program(ZENTREL_MANDOC mandoc)
  if(NOT ZENTREL_MANDOC)
    message(FATAL_ERROR "The Windows folder's manual pages are rendered with mandoc: apt-get install mandoc")
  endif()
  set(page_texts "")
  foreach(program IN LISTS zentrel_programs)
    set(text ${PROJECT_BINARY_DIR}/windows-text/${program}.txt)
    add_custom_command(OUTPUT ${text}
      COMMAND ${CMAKE_COMMAND} -DMANDOC=${ZENTREL_MANDOC} -DPAGE=${PROJECT_BINARY_DIR}/man/${program}.1
        -DOUTPUT=${text} -P ${PROJECT_SOURCE_DIR}/cmake/man_page_text.cmake
      DEPENDS ${PROJECT_BINARY_DIR}/man/${program}.1 ${PROJECT_SOURCE_DIR}/cmake/man_page_text.cmake
      COMMENT "Rendering ${program}(1) as text" VERBATIM)
    list(APPEND page_texts ${text})
  endforeach()
  add_custom_target(manual-page-texts ALL DEPENDS ${page_texts})
  install(FILES ${page_texts} DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/completions/zentrel-completion.ps1 DESTINATION .)
  return()
endif()

install(TARGETS ${zentrel_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)
install(FILES ${ZENTREL_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT programs)
# bash-completion loads a program's completion by the program's name; one file serves all three.
foreach(program IN LISTS zentrel_programs)
  install(FILES ${PROJECT_SOURCE_DIR}/completions/zentrel.bash
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions RENAME ${program} COMPONENT programs)
  install(FILES ${PROJECT_SOURCE_DIR}/completions/${program}.fish
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/fish/vendor_completions.d COMPONENT programs)
endforeach()

list(TRANSFORM zentrel_linux_documents PREPEND ${PROJECT_SOURCE_DIR}/)
install(FILES ${zentrel_linux_documents} DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT programs)
# The user's documents: what a developer of the programs reads (development.md) stays in the source, as
# do the library's page and list_entries.py, the Python module's example, where the library is not
# installed.
set(zentrel_source_only PATTERN development.md EXCLUDE)
if(NOT ZENTREL_INSTALL_LIBRARY)
  list(APPEND zentrel_source_only PATTERN library.md EXCLUDE PATTERN list_entries.py EXCLUDE)
endif()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT programs
  PATTERN man EXCLUDE PATTERN windows EXCLUDE PATTERN CMakeLists.txt EXCLUDE PATTERN zentrel.magic EXCLUDE
  PATTERN conformance EXCLUDE ${zentrel_source_only})
# The file(1) magic beside the system's, where a system without documents (dpkg's path-exclude of
# /usr/share/doc) still has it: file -m /usr/share/misc/magic:/usr/share/misc/zentrel.magic FILE.
install(FILES ${PROJECT_SOURCE_DIR}/docs/zentrel.magic DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/misc
  COMPONENT programs)
