# Read by CPack before it makes each package (CPACK_PROJECT_CONFIG_FILE), with the package's generator in
# CPACK_GENERATOR.

# The .deb names who answers for it; there is no placeholder to fall back on.
if(CPACK_GENERATOR STREQUAL "DEB" AND NOT CPACK_DEBIAN_PACKAGE_MAINTAINER MATCHES "^[^<>@]*[^<>@ ] <[^<>@ ]+@[^<>@ ]+\\.[^<>@ ]+>$")
  message(FATAL_ERROR "The .deb needs its maintainer as \"Name <address>\", not \"${CPACK_DEBIAN_PACKAGE_MAINTAINER}\": "
    "configure with -DZENTREL_PACKAGE_MAINTAINER=\"Name <address>\", or set ZENTREL_PACKAGE_MAINTAINER in the "
    "environment of the package workflow")
endif()

# Every time a package records is the time of the commit it is made from (SOURCE_DATE_EPOCH, as
# reproducible builds define it), unless the environment already names one. A source tree without its
# history takes the time of its changelog's last change.
if("$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  execute_process(COMMAND git -C ${CPACK_ZENTREL_SOURCE_DIR} log -1 --format=%ct
                  OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT commit_time MATCHES "^[0-9]+$")
    file(TIMESTAMP ${CPACK_ZENTREL_SOURCE_DIR}/CHANGELOG.md commit_time "%s" UTC)
  endif()
  set(ENV{SOURCE_DATE_EPOCH} ${commit_time})
endif()
if(NOT "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH is \"$ENV{SOURCE_DATE_EPOCH}\", not a count of seconds")
endif()

# Each .deb has its own synopsis, the first line of its description (packaging.cmake); CPack would set the
# package's summary above every one of them.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
endif()
