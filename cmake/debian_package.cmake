# What Debian asks of a binary package beyond the installed tree, added by CPack to each .deb's staging
# tree (one per install component, packaging.cmake) before it makes the packages
# (CPACK_PRE_BUILD_SCRIPTS); the other packages keep the tree as installed. lintian -E --pedantic accepts
# the result (.ci/check_packages):
#   - the programs and the shared library stripped of the compiler's notes, and the static library of its
#     debugging information and notes, its members without times or owners, as dh_strip does;
#   - the shared library not executable (Debian's policy for a library that is no program);
#   - the manual pages compressed with gzip -9n (the highest compression, no name or time in the header);
#   - usr/share/doc/PACKAGE/copyright for each package, the license in Debian's machine-readable format,
#     in the place of LICENSE;
#   - usr/share/doc/PACKAGE/changelog.gz for each package, CHANGELOG.md in the format of a Debian
#     changelog (of the source package, zentrel-hdr, which every package comes from);
#   - lintian's overrides, zentrel-hdr.lintian-overrides beside this file, with their reasons.
# The control files that CPack cannot make (the symbols file, the ldconfig trigger) are
# debian_control.cmake's, once the packages are made.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

find_program(gzip gzip REQUIRED)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "${command} failed: ${status}")
  endif()
endfunction()

function(compress file)
  run(${gzip} -9nf ${file})
endfunction()

# Each component's staged tree and the name of its package.
set(trees "")
foreach(component IN LISTS CPACK_COMPONENTS_ALL)
  string(TOUPPER ${component} upper)
  set(tree ${CPACK_TEMPORARY_DIRECTORY}/${component}${CPACK_PACKAGING_INSTALL_PREFIX})
  if(NOT IS_DIRECTORY ${tree} OR "${CPACK_DEBIAN_${upper}_PACKAGE_NAME}" STREQUAL "")
    message(FATAL_ERROR "component ${component}: no staged tree ${tree} or no package name")
  endif()
  list(APPEND trees "${tree}|${CPACK_DEBIAN_${upper}_PACKAGE_NAME}")
endforeach()

# The programs and the shared library as dh_strip leaves them: without the compiler's name and version;
# the static library without debugging information, and its members stamped with nothing.
foreach(tree_and_package IN LISTS trees)
  string(REPLACE "|" ";" tree_and_package ${tree_and_package})
  list(GET tree_and_package 0 tree)
  file(GLOB programs ${tree}/${CPACK_ZENTREL_BINDIR}/*)
  file(GLOB_RECURSE shared_libraries ${tree}/lib/*.so.*)
  file(GLOB_RECURSE static_libraries ${tree}/lib/*.a)
  foreach(file IN LISTS programs shared_libraries)
    if(NOT IS_SYMLINK ${file})
      run(${CPACK_ZENTREL_STRIP} --remove-section=.comment --remove-section=.note ${file})
    endif()
  endforeach()
  foreach(library IN LISTS shared_libraries)
    if(NOT IS_SYMLINK ${library})
      file(CHMOD ${library} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    endif()
  endforeach()
  foreach(library IN LISTS static_libraries)
    run(${CPACK_ZENTREL_STRIP} --strip-debug --remove-section=.comment --remove-section=.note
        --enable-deterministic-archives ${library})
  endforeach()
  file(GLOB pages ${tree}/${CPACK_ZENTREL_MANDIR}/man1/*.1)
  foreach(page IN LISTS pages)
    compress(${page})
  endforeach()
endforeach()

# The copyright file: the license's copyright line and its text, under the license's Debian name. It
# takes the place of LICENSE.
file(STRINGS ${CPACK_ZENTREL_SOURCE_DIR}/LICENSE license_lines)
list(POP_FRONT license_lines title)
if(NOT title STREQUAL "MIT License")
  message(FATAL_ERROR "LICENSE begins with \"${title}\": the copyright file knows only the MIT license")
endif()
set(notice "")
set(license_text "")
foreach(line IN LISTS license_lines)
  if(line MATCHES "^Copyright \\(c\\) (.+)$")
    set(notice ${CMAKE_MATCH_1})
  elseif(NOT notice STREQUAL "" AND NOT (license_text STREQUAL "" AND line STREQUAL ""))
    if(line STREQUAL "")
      set(line ".")
    endif()
    string(APPEND license_text "\n ${line}")
  endif()
endforeach()
string(CONCAT copyright
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: ${CPACK_PACKAGE_NAME}\n"
  "\n"
  "Files: *\n"
  "Copyright: ${notice}\n"
  "License: Expat${license_text}\n")

# The changelog. Each release's section of CHANGELOG.md, "## VERSION (YYYY-MM-DD)", becomes an entry, its
# paragraphs and items wrapped to 78 columns; every release has its date. A first section "## Unreleased"
# holds what the tree has beyond its last release. A package made between releases, whose version carries
# the pre-release mark (2.0.0~dev), has that section as its newest entry, under its own version and dated
# by the commit (SOURCE_DATE_EPOCH), so that changelog.gz tells what the package holds; a release's
# package has no such section, and its newest section is its own version.

# The RFC 5322 date that a Debian changelog wants, for a count of seconds.
function(changelog_date seconds out)
  set(saved "$ENV{SOURCE_DATE_EPOCH}")
  set(ENV{SOURCE_DATE_EPOCH} ${seconds})
  string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
  set(ENV{SOURCE_DATE_EPOCH} "${saved}")
  set(${out} "${date}" PARENT_SCOPE)
endfunction()

# The seconds at midnight UTC that start a day (after 1970), counted with the year starting in March so
# that a leap day ends it.
function(day_start year month day out)
  math(EXPR year "${year}")  # without leading zeros, which math takes for octal
  math(EXPR month "${month}")
  math(EXPR day "${day}")
  if(month LESS_EQUAL 2)
    math(EXPR year "${year} - 1")
    math(EXPR month "${month} + 9")
  else()
    math(EXPR month "${month} - 3")
  endif()
  math(EXPR days "${year} * 365 + ${year} / 4 - ${year} / 100 + ${year} / 400 + (153 * ${month} + 2) / 5 + ${day} - 1 - 719468")
  math(EXPR seconds "${days} * 86400")
  set(${out} ${seconds} PARENT_SCOPE)
endfunction()

# Appends `text`, one paragraph or item, wrapped to 78 columns: `first` before the first line, `rest`
# before each further one.
function(append_wrapped text first rest)
  string(REGEX REPLACE "[ \t\n]+" ";" words "${text}")
  set(line "${first}")
  set(lead "${first}")
  foreach(word IN LISTS words)
    string(LENGTH "${line} ${word}" length)
    if(NOT line STREQUAL lead AND length GREATER 78)
      string(APPEND entry_text "${line}\n")
      set(line "${rest}")
      set(lead "${rest}")
    endif()
    if(line STREQUAL lead)
      string(APPEND line "${word}")
    else()
      string(APPEND line " ${word}")
    endif()
  endforeach()
  string(APPEND entry_text "${line}\n")
  set(entry_text "${entry_text}" PARENT_SCOPE)
endfunction()

set(changelog "")
set(entry_text "")
set(paragraph "")
set(paragraph_is_item FALSE)
set(version "")
macro(end_paragraph)
  if(NOT paragraph STREQUAL "")
    if(paragraph_is_item)
      append_wrapped("${paragraph}" "  * " "    ")
    else()
      append_wrapped("${paragraph}" "  " "  ")
    endif()
  endif()
  set(paragraph "")
  set(paragraph_is_item FALSE)
endmacro()
macro(end_entry)
  end_paragraph()
  if(NOT version STREQUAL "")
    string(REGEX REPLACE "\n+$" "\n" entry_text "${entry_text}")
    string(APPEND changelog "${CPACK_PACKAGE_NAME} (${version}) unstable; urgency=medium\n\n${entry_text}\n"
      " -- ${CPACK_DEBIAN_PACKAGE_MAINTAINER}  ${date}\n\n")
  endif()
  set(entry_text "")
endmacro()

# Read whole and cut into lines here: the text's semicolons, which would separate list items, wait in
# the place of a control character until the changelog is written.
string(ASCII 1 semicolon)
file(READ ${CPACK_ZENTREL_SOURCE_DIR}/CHANGELOG.md markdown)
string(REPLACE ";" "${semicolon}" markdown "${markdown}")
string(REPLACE "\n" ";" markdown "${markdown}")
set(unreleased FALSE)
foreach(line IN LISTS markdown)
  if(line STREQUAL "## Unreleased" AND version STREQUAL "")
    if(CPACK_ZENTREL_PRERELEASE STREQUAL "")
      message(FATAL_ERROR "CHANGELOG.md begins with \"## Unreleased\", but ${CPACK_PACKAGE_VERSION} is a release: "
                          "its heading is \"## ${CPACK_PACKAGE_VERSION} (YYYY-MM-DD)\"")
    endif()
    set(version ${CPACK_DEBIAN_PACKAGE_VERSION})
    set(unreleased TRUE)
    changelog_date($ENV{SOURCE_DATE_EPOCH} date)
  elseif(line MATCHES "^## ([^ ]+)( \\(([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])\\))?$")
    set(heading_version ${CMAKE_MATCH_1})
    set(heading_day "${CMAKE_MATCH_3};${CMAKE_MATCH_4};${CMAKE_MATCH_5}")
    if(unreleased AND entry_text STREQUAL "" AND paragraph STREQUAL "")
      set(paragraph "Development towards the release after ${heading_version}.")
      set(paragraph_is_item TRUE)
    endif()
    end_entry()
    if(version STREQUAL "")
      if(NOT CPACK_ZENTREL_PRERELEASE STREQUAL "")
        message(FATAL_ERROR "CHANGELOG.md: ${CPACK_DEBIAN_PACKAGE_VERSION} is on its way to a release, so its first "
                            "section is \"## Unreleased\", not \"${line}\"")
      elseif(NOT heading_version STREQUAL CPACK_PACKAGE_VERSION)
        message(FATAL_ERROR "CHANGELOG.md: the newest release is ${heading_version}, the package ${CPACK_PACKAGE_VERSION}")
      endif()
    endif()
    set(version ${heading_version})
    if(heading_day STREQUAL ";;")
      message(FATAL_ERROR "CHANGELOG.md: \"${line}\" has no date; a release's heading is \"## VERSION (YYYY-MM-DD)\"")
    endif()
    day_start(${heading_day} seconds)
    changelog_date(${seconds} date)
  elseif(line MATCHES "^## ")
    message(FATAL_ERROR "CHANGELOG.md: \"${line}\" is not \"## Unreleased\" or \"## VERSION (YYYY-MM-DD)\"")
  elseif(version STREQUAL "")
    # The title and whatever stands before the first section.
  elseif(line MATCHES "^- (.*)$")
    end_paragraph()
    set(paragraph "${CMAKE_MATCH_1}")
    set(paragraph_is_item TRUE)
  elseif(line MATCHES "^[ \t]*$")
    end_paragraph()
    if(NOT entry_text STREQUAL "" AND NOT entry_text MATCHES "\n\n$")
      string(APPEND entry_text "\n")
    endif()
  else()
    string(STRIP "${line}" line)
    string(APPEND paragraph " ${line}")
    string(STRIP "${paragraph}" paragraph)
  endif()
endforeach()
end_entry()
string(REGEX REPLACE "\n+$" "\n" changelog "${changelog}")
string(REPLACE "${semicolon}" ";" changelog "${changelog}")

# Each package's documents folder holds the two files; zentrel-hdr's has the license there already, which
# the copyright file replaces, and lintian's overrides are zentrel-hdr's alone.
foreach(tree_and_package IN LISTS trees)
  string(REPLACE "|" ";" tree_and_package ${tree_and_package})
  list(GET tree_and_package 0 tree)
  list(GET tree_and_package 1 package)
  set(docdir ${tree}/share/doc/${package})
  file(WRITE ${docdir}/copyright "${copyright}")
  file(REMOVE ${docdir}/LICENSE)
  file(WRITE ${docdir}/changelog "${changelog}")
  compress(${docdir}/changelog)
  if(package STREQUAL "zentrel-hdr")
    configure_file(${CMAKE_CURRENT_LIST_DIR}/zentrel-hdr.lintian-overrides ${tree}/share/lintian/overrides/zentrel-hdr
      COPYONLY)
  endif()
endforeach()
