# What `cmake --install` puts under its prefix, and nothing outside it: every destination is relative.
#
# On Linux and other POSIX systems the usual tree: the programs in bin/, the README, the license and the
# format documents in share/doc/zentrel/, a manual page per program in share/man/man1/. On Windows one
# flat folder, as the .zip unpacks: the programs side by side (zentrel-hdr writes its output beside
# itself), the README and the license as text files that Notepad opens on a double click.
include(GNUInstallDirs)

# The programs of the tree; zentrel-unpack where the tree has it.
set(zentrel_programs zentrel-hdr zentrel-inspect)
if(TARGET zentrel-unpack)
  list(APPEND zentrel_programs zentrel-unpack)
endif()

# The manual pages carry the project's version, filled in here.
set(ZENTREL_MAN_PAGES "")
foreach(program IN LISTS zentrel_programs)
  configure_file(${PROJECT_SOURCE_DIR}/docs/man/${program}.1.in ${PROJECT_BINARY_DIR}/man/${program}.1 @ONLY)
  list(APPEND ZENTREL_MAN_PAGES ${PROJECT_BINARY_DIR}/man/${program}.1)
endforeach()

if(WIN32)
  install(TARGETS ${zentrel_programs} RUNTIME DESTINATION .)
  # Text files with CR LF line ends under the names Windows associates with a text editor.
  foreach(text README.md:README.txt LICENSE:LICENSE.txt)
    string(REPLACE ":" ";" text ${text})
    list(GET text 0 source)
    list(GET text 1 target)
    file(READ ${PROJECT_SOURCE_DIR}/${source} content)
    string(REPLACE "\r\n" "\n" content "${content}")
    string(REPLACE "\n" "\r\n" content "${content}")
    file(WRITE ${PROJECT_BINARY_DIR}/windows-text/${target} "${content}")
    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
      ${PROJECT_SOURCE_DIR}/${source})
    install(FILES ${PROJECT_BINARY_DIR}/windows-text/${target} DESTINATION .)
  endforeach()
  return()
endif()

install(TARGETS ${zentrel_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${ZENTREL_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(ZENTREL_INSTALL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/zentrel)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md
  DESTINATION ${ZENTREL_INSTALL_DOCDIR})
# The format documents: whatever docs/ holds but the manual pages' sources.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${ZENTREL_INSTALL_DOCDIR}
  PATTERN man EXCLUDE PATTERN CMakeLists.txt EXCLUDE)
