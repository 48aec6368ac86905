# zentrel_add_program(<name> LIBRARY <library> DESCRIPTION <text>)
#
# One of the project's programs: its main.cc, linked with the library that holds the rest of it (which the
# tests link too). On Windows its entry point is wmain, which takes the arguments in UTF-16, and it gets
# its version resource (with DESCRIPTION, what Explorer shows) and the project's manifest.
function(zentrel_add_program name)
  cmake_parse_arguments(PARSE_ARGV 1 program "" "LIBRARY;DESCRIPTION" "")
  if(NOT program_LIBRARY OR NOT program_DESCRIPTION)
    message(FATAL_ERROR "zentrel_add_program(${name}) needs a LIBRARY and a DESCRIPTION")
  endif()
  add_executable(${name} main.cc)
  target_link_libraries(${name} PRIVATE ${program_LIBRARY})
  if(MINGW)
    target_link_options(${name} PRIVATE -municode)
  endif()
  zentrel_add_windows_resources(${name} DESCRIPTION "${program_DESCRIPTION}")
endfunction()
