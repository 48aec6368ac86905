# The control files of the shared library's .deb that CPack's DEB generator cannot make, added once CPack
# has made the packages (CPACK_POST_BUILD_SCRIPTS, before reproducible_package.cmake makes each again):
#   - symbols, made by dpkg-gensymbols from the library in the package and held to the stored file
#     lib/libzentrel1.symbols: a function lost or added fails the package (-c4), so that the stored file
#     tells, function by function, from which version on a program may rely on it;
#   - triggers, "activate-noawait ldconfig", as Debian's policy asks of a package with a shared library in
#     a folder of the loader's, in the place of the postinst and postrm that CPack writes to call ldconfig
#     itself.
# CPack's shlibs file stays: lintian asks for it beside the symbols.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "${command} failed: ${status}\n${output}")
  endif()
endfunction()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  get_filename_component(name ${package} NAME)
  if(NOT name MATCHES "^libzentrel1_")
    continue()
  endif()
  set(work ${package}.control)
  file(REMOVE_RECURSE ${work})
  run(dpkg-deb --raw-extract ${package} ${work})
  file(REMOVE ${work}/DEBIAN/postinst ${work}/DEBIAN/postrm)
  file(WRITE ${work}/DEBIAN/triggers "activate-noawait ldconfig\n")

  file(GLOB_RECURSE libraries LIST_DIRECTORIES false ${work}/usr/lib/*.so.*)
  list(FILTER libraries EXCLUDE REGEX "\\.so\\.[0-9]+$")  # the SONAME's link
  if(NOT libraries)
    message(FATAL_ERROR "${name} holds no shared library")
  endif()
  set(arguments "")
  foreach(library IN LISTS libraries)
    list(APPEND arguments -e${library})
  endforeach()
  # -c4: any difference from the stored file fails; -q: dpkg-gensymbols would warn of a missing debian/.
  execute_process(COMMAND dpkg-gensymbols -c4 -plibzentrel1 -v${CPACK_DEBIAN_PACKAGE_VERSION} -P${work}
                    -I${CPACK_ZENTREL_LIBRARY_SYMBOLS} -O${work}/DEBIAN/symbols ${arguments}
                  WORKING_DIRECTORY ${work} RESULT_VARIABLE status OUTPUT_VARIABLE said ERROR_VARIABLE said)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the symbols of libzentrel.so.1 are not those of lib/libzentrel1.symbols (a function "
                        "added is listed there with the version that adds it, and one lost needs a new SONAME):\n${said}")
  endif()
  file(REMOVE ${package})
  run(dpkg-deb --root-owner-group -Zgzip --build ${work} ${package})
  file(REMOVE_RECURSE ${work})
endforeach()
