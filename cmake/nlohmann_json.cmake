# nlohmann-json, the JSON library of zentrel-inspect and the tests, as the target nlohmann_json::nlohmann_json.
#
# A native build takes the installed package. A cross build finds no package for its target, and the
# library is headers only, so it takes the build host's headers: only their nlohmann/ directory, linked
# into the build tree, because the host's include directory as a whole would put the host's C library
# headers in front of the target's.
if(NOT CMAKE_CROSSCOMPILING)
  find_package(nlohmann_json 3.11 REQUIRED)
  return()
endif()

find_package(nlohmann_json 3.11 QUIET)
if(nlohmann_json_FOUND)
  return()
endif()

find_path(ZENTREL_HOST_NLOHMANN_JSON_INCLUDE nlohmann/json.hpp
  PATHS /usr/include /usr/local/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH
  DOC "The build host's include directory that holds nlohmann/json.hpp")
if(NOT ZENTREL_HOST_NLOHMANN_JSON_INCLUDE)
  message(FATAL_ERROR "nlohmann-json not found on the build host (Debian: nlohmann-json3-dev)")
endif()

set(version_header ${ZENTREL_HOST_NLOHMANN_JSON_INCLUDE}/nlohmann/detail/abi_macros.hpp)
if(NOT EXISTS ${version_header})  # releases before 3.11 define the version in json.hpp itself
  set(version_header ${ZENTREL_HOST_NLOHMANN_JSON_INCLUDE}/nlohmann/json.hpp)
endif()
file(STRINGS ${version_header} version_lines REGEX "#define NLOHMANN_JSON_VERSION_(MAJOR|MINOR|PATCH) ")
set(nlohmann_json_VERSION "")
foreach(part MAJOR MINOR PATCH)
  string(REGEX MATCH "NLOHMANN_JSON_VERSION_${part} +([0-9]+)" ignored "${version_lines}")
  list(APPEND nlohmann_json_VERSION ${CMAKE_MATCH_1})
endforeach()
list(JOIN nlohmann_json_VERSION "." nlohmann_json_VERSION)
if(nlohmann_json_VERSION VERSION_LESS 3.11)
  message(FATAL_ERROR "nlohmann-json ${nlohmann_json_VERSION} in ${ZENTREL_HOST_NLOHMANN_JSON_INCLUDE}; 3.11 or later needed")
endif()

set(mirror ${CMAKE_BINARY_DIR}/host-headers/nlohmann_json)
set(link ${mirror}/nlohmann)
set(headers ${ZENTREL_HOST_NLOHMANN_JSON_INCLUDE}/nlohmann)
if(IS_SYMLINK ${link})
  file(READ_SYMLINK ${link} linked)
  if(NOT linked STREQUAL headers)
    file(REMOVE ${link})  # only the link: the headers it points to stay
  endif()
endif()
if(NOT EXISTS ${link})
  file(MAKE_DIRECTORY ${mirror})
  file(CREATE_LINK ${headers} ${link} SYMBOLIC COPY_ON_ERROR)
endif()

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
# An imported target's include directories are system ones: the library's code is not held to our warnings.
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${mirror})
message(STATUS "nlohmann-json ${nlohmann_json_VERSION}: the build host's headers, through ${mirror}")
