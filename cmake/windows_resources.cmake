# zentrel_add_windows_resources(<target> DESCRIPTION <text>)
#
# Gives a Windows program of the project its version resource (product name, version, the description
# that Explorer shows) and the project's manifest, compiled by the resource compiler. Nothing elsewhere.
set(zentrel_resources_dir ${CMAKE_CURRENT_LIST_DIR})

function(zentrel_add_windows_resources target)
  if(NOT WIN32)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 resource "" "DESCRIPTION" "")
  if(NOT resource_DESCRIPTION)
    message(FATAL_ERROR "zentrel_add_windows_resources(${target}) needs a DESCRIPTION")
  endif()
  set(resource_name ${target})
  set(resource_description "${resource_DESCRIPTION}")
  set(resource_manifest ${zentrel_resources_dir}/program.manifest)
  configure_file(${zentrel_resources_dir}/program.rc.in ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  target_link_libraries(${target} PRIVATE zentrel_version)
  # The resource compiler reports no dependencies of its own: a new version or manifest must rebuild the
  # resource all the same.
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}.rc PROPERTIES
    OBJECT_DEPENDS "${resource_manifest};${PROJECT_BINARY_DIR}/generated/zentrel/version.h")
endfunction()
