# Makes a page that zentrel-inspect writes (--html, --diff --html) into a C++ header: the template with its
# style sheet and script put in place, cut at the points where each page's data goes, as three byte arrays
# in the namespace zentrel::NAMESPACE. The style sheet is the pages' shared one followed by the page's own
# (STYLE, which may be left out), the script the pages' shared parts followed by the page's own. The policy
# in the template allows that one style sheet and that one script by their SHA-256 digests, worked out
# here over exactly the text the page holds.
#
#   cmake -DTEMPLATE=page.html -DSHARED_STYLE=page.css [-DSTYLE=own.css] -DSHARED_SCRIPT=page_parts.js
#         -DSCRIPT=page.js -DNAMESPACE=page_assets -DOUTPUT=page_assets.h -P embed_page.cmake
cmake_minimum_required(VERSION 3.25)  # the current rules: "@NAME@" in a string is text, not a variable

# "ABCD" from the hex digits of some bytes, as the policy writes a digest.
function(base64_of_hex hex result)
  set(alphabet "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")
  string(LENGTH "${hex}" length)
  set(text "")
  set(at 0)
  while(at LESS length)
    string(SUBSTRING "${hex}" ${at} 6 group)
    string(LENGTH "${group}" groupLength)
    math(EXPR bytes "${groupLength} / 2")
    string(APPEND group "000000")
    string(SUBSTRING "${group}" 0 6 group)
    math(EXPR value "0x${group}")
    foreach(shift 18 12 6 0)
      math(EXPR index "(${value} >> ${shift}) & 63")
      string(SUBSTRING "${alphabet}" ${index} 1 letter)
      string(APPEND text "${letter}")
    endforeach()
    # A last group of one or two bytes keeps two or three letters and is padded with "=".
    if(bytes EQUAL 1)
      string(REGEX REPLACE "..$" "==" text "${text}")
    elseif(bytes EQUAL 2)
      string(REGEX REPLACE ".$" "=" text "${text}")
    endif()
    math(EXPR at "${at} + 6")
  endwhile()
  set(${result} "${text}" PARENT_SCOPE)
endfunction()

# The file's text with its line ends as a browser reads them: a checkout that made them CR LF must not
# change what the digests are taken over.
function(read_text path result)
  file(READ "${path}" text)
  string(REPLACE "\r\n" "\n" text "${text}")
  set(${result} "${text}" PARENT_SCOPE)
endfunction()

function(digest_of text result)
  string(SHA256 hex "${text}")
  base64_of_hex("${hex}" digest)
  set(${result} "${digest}" PARENT_SCOPE)
endfunction()

read_text("${TEMPLATE}" page)
read_text("${SHARED_STYLE}" style)
if(STYLE)
  read_text("${STYLE}" ownStyle)
  string(APPEND style "${ownStyle}")
endif()
read_text("${SHARED_SCRIPT}" script)
read_text("${SCRIPT}" ownScript)
string(APPEND script "${ownScript}")
# An element's text ends at the first end tag of its kind.
string(TOLOWER "${style}" lowerStyle)
string(TOLOWER "${script}" lowerScript)
if(lowerStyle MATCHES "</style" OR lowerScript MATCHES "</script|<!--")
  message(FATAL_ERROR "the page's style sheet or script holds text that would end its element")
endif()
digest_of("${style}" styleDigest)
digest_of("${script}" scriptDigest)

string(REPLACE "@STYLE_DIGEST@" "${styleDigest}" page "${page}")
string(REPLACE "@SCRIPT_DIGEST@" "${scriptDigest}" page "${page}")
string(REPLACE "@STYLE@" "${style}" page "${page}")
string(REPLACE "@SCRIPT@" "${script}" page "${page}")
# The page is cut where each cache's data goes: its overview (@DATA@), read before the script, and its rows
# (@ROWS@), after it.
string(FIND "${page}" "@DATA@" dataAt)
string(FIND "${page}" "@ROWS@" rowsAt)
if(dataAt LESS 0 OR rowsAt LESS dataAt)
  message(FATAL_ERROR "the page's template has no places for its data (@DATA@, then @ROWS@)")
endif()
string(SUBSTRING "${page}" 0 ${dataAt} beforeData)
math(EXPR afterDataAt "${dataAt} + 6")
math(EXPR betweenLength "${rowsAt} - ${afterDataAt}")
string(SUBSTRING "${page}" ${afterDataAt} ${betweenLength} betweenDataAndRows)
math(EXPR afterRowsAt "${rowsAt} + 6")
string(SUBSTRING "${page}" ${afterRowsAt} -1 afterRows)

# Byte arrays rather than string literals: a literal this long is beyond what the language promises to take.
function(byte_array name text result)
  string(HEX "${text}" hex)
  string(REGEX REPLACE "(..)" "'\\\\x\\1'," bytes "${hex}")
  # Sixteen bytes a line (CMake's expressions have no counted repetition).
  string(REPEAT "[^,]*," 16 line)
  string(REGEX REPLACE "(${line})" "\\1\n    " bytes "${bytes}")
  set(${result} "inline constexpr char ${name}Bytes[] = {\n    ${bytes}};\ninline constexpr std::string_view ${name}(${name}Bytes, sizeof ${name}Bytes);\n" PARENT_SCOPE)
endfunction()
byte_array(BeforeData "${beforeData}" before)
byte_array(BetweenDataAndRows "${betweenDataAndRows}" between)
byte_array(AfterRows "${afterRows}" after)

get_filename_component(templateName "${TEMPLATE}" NAME)
set(header "// Made by cmake/embed_page.cmake from ${templateName}: do not edit.\n#pragma once\n\n#include <string_view>\n\n")
string(APPEND header "namespace zentrel::${NAMESPACE} {\n\n")
string(APPEND header "// The page around its data and its rows, each a JSON text in a <script type=\"application/json\">\n")
string(APPEND header "// element, the data before the script and the rows after it.\n")
string(APPEND header "${before}\n${between}\n${after}\n}  // namespace zentrel::${NAMESPACE}\n")
file(WRITE "${OUTPUT}.new" "${header}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
