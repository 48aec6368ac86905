# Makes each package that CPack has just made again, so that the same commit always gives the same bytes
# (CPACK_POST_BUILD_SCRIPTS; CPack copies the package and writes its checksum afterwards). CPack adds the
# files in the order the file system lists them and records whoever owns them; here every file is stamped
# with SOURCE_DATE_EPOCH (package_run.cmake sets it), owned by root, readable by all, and added in the
# order of its name, with the system's own archivers:
#   .tar.gz  GNU tar --sort=name --owner=0 --group=0 --numeric-owner --mtime, then gzip -9n;
#   .deb     dpkg-deb --build --root-owner-group, which sorts, and stamps the members with the epoch, its
#            Installed-Size counted again as dpkg counts it;
#   .zip     zip -X (no owners, no extra time fields) of the sorted names, the DOS times taken in UTC.
set(epoch $ENV{SOURCE_DATE_EPOCH})
if(NOT epoch MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH is \"${epoch}\": package_run.cmake sets it before every package")
endif()

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "${command} failed: ${status}")
  endif()
endfunction()

# Everything below `tree` readable by all and writable by its owner alone, and stamped with the epoch.
function(normalise tree)
  run(chmod -R u+rw,go-w,go+r,a+X ${tree})
  run(find ${tree} -exec touch -h -d @${epoch} {} +)
endfunction()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  get_filename_component(name ${package} NAME)
  set(work ${package}.reproducible)
  file(REMOVE_RECURSE ${work})
  file(MAKE_DIRECTORY ${work})
  if(name MATCHES "\\.tar\\.gz$")
    run(tar -xzf ${package} -C ${work})
    normalise(${work})
    file(GLOB top RELATIVE ${work} ${work}/*)
    run(sh -c "tar --sort=name --owner=0 --group=0 --numeric-owner --mtime=@${epoch} --format=gnu -C \"$1\" -cf - $2 | gzip -9n > \"$3\""
        sh ${work} "${top}" ${package})
  elseif(name MATCHES "\\.deb$")
    run(dpkg-deb --raw-extract ${package} ${work}/root)
    # CPack counts the installed size with the blocks of the staging tree's folders, which vary with the
    # file system; counted again as dpkg-gencontrol does: each file in whole KiB, a KiB per folder or link.
    file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE ${work}/root ${work}/root/*)
    set(kib 0)
    foreach(entry IN LISTS entries)
      if(entry MATCHES "^DEBIAN(/|$)")
        continue()
      elseif(IS_DIRECTORY ${work}/root/${entry} OR IS_SYMLINK ${work}/root/${entry})
        math(EXPR kib "${kib} + 1")
      else()
        file(SIZE ${work}/root/${entry} bytes)
        math(EXPR kib "${kib} + (${bytes} + 1023) / 1024")
      endif()
    endforeach()
    file(READ ${work}/root/DEBIAN/control control)
    string(REGEX REPLACE "\nInstalled-Size: [0-9]+\n" "\nInstalled-Size: ${kib}\n" control "${control}")
    file(WRITE ${work}/root/DEBIAN/control "${control}")
    normalise(${work}/root)
    file(REMOVE ${package})
    run(dpkg-deb --root-owner-group -Zgzip --build ${work}/root ${package})
  elseif(name MATCHES "\\.zip$")
    run(${CMAKE_COMMAND} -E chdir ${work} ${CMAKE_COMMAND} -E tar xf ${package})
    normalise(${work})
    file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${work} ${work}/*)
    list(SORT files)
    string(REPLACE ";" "\n" listing "${files}")
    file(WRITE ${package}.files "${listing}\n")
    file(REMOVE ${package})
    run(${CMAKE_COMMAND} -E chdir ${work} ${CMAKE_COMMAND} -E env TZ=UTC0 zip -X -D -q -9 ${package} -@
        INPUT_FILE ${package}.files)
    file(REMOVE ${package}.files)
  else()
    message(FATAL_ERROR "${name}: no rule to make this kind of package again")
  endif()
  file(REMOVE_RECURSE ${work})
endforeach()
