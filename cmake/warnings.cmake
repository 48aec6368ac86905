# The compiler warnings of the project's own code, and with ZENTREL_WARNINGS_AS_ERRORS (the CI builds) each
# of them an error: given to every target that the project's folders define, and to nothing built from
# other sources (GoogleTest, which the cross build compiles from Debian's copy of it).
#
# zentrel_add_warnings() is called once, after every folder is added.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  set(zentrel_warning_flags -Wall -Wextra -Wpedantic -Wconversion -Wno-sign-conversion
    -Wno-missing-field-initializers)
  if(ZENTREL_WARNINGS_AS_ERRORS)
    list(APPEND zentrel_warning_flags -Werror)
  endif()
endif()

function(zentrel_add_warnings_in directory)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      target_compile_options(${target} PRIVATE ${zentrel_warning_flags})
    endif()
  endforeach()
  get_property(folders DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(folder IN LISTS folders)
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${folder}" NORMALIZE own)
    if(own)
      zentrel_add_warnings_in(${folder})
    endif()
  endforeach()
endfunction()

function(zentrel_add_warnings)
  zentrel_add_warnings_in(${PROJECT_SOURCE_DIR})
endfunction()
