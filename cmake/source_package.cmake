# Read by cpack for every package it makes. For a cross build's Debian
# package it reads the program's dependencies from the cross libraries. For
# the source archive it asks
# git what it does not track (build trees, packages, editor files) and
# leaves all of that out, and .git too, so the archive holds the tracked
# files and nothing else, whatever lies about the tree when it is made.
if(CPACK_INSTALLED_DIRECTORIES)
  list(GET CPACK_INSTALLED_DIRECTORIES 0 source_dir)
  execute_process(COMMAND git -c core.quotePath=off -C "${source_dir}" ls-files --others --directory
                  OUTPUT_VARIABLE untracked RESULT_VARIABLE rc ERROR_QUIET)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the source archive needs git to tell the tracked files of ${source_dir}")
  endif()
  string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" root "${source_dir}")
  # In a worktree .git is a file.
  set(ignored "^${root}/\\.git$" "^${root}/\\.git/")
  string(REPLACE "\n" ";" untracked "${untracked}")
  foreach(path IN LISTS untracked)
    if(NOT path STREQUAL "")
      string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" path "${path}")
      list(APPEND ignored "^${root}/${path}")
    endif()
  endforeach()
  set(CPACK_IGNORE_FILES "${ignored}")
endif()

if(CPACK_GENERATOR STREQUAL "DEB" AND CPACK_CYCLEMAX_CROSS_LIBRARIES)
  file(MAKE_DIRECTORY "${CPACK_CYCLEMAX_CROSS_SCRATCH}/debian")
  file(TOUCH "${CPACK_CYCLEMAX_CROSS_SCRATCH}/debian/control")
  set(ENV{DEB_HOST_ARCH} "${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}")
  execute_process(COMMAND dpkg-shlibdeps -O "-l${CPACK_CYCLEMAX_CROSS_LIBRARIES}" "${CPACK_CYCLEMAX_CROSS_PROGRAM}"
                  WORKING_DIRECTORY "${CPACK_CYCLEMAX_CROSS_SCRATCH}"
                  OUTPUT_VARIABLE depends ERROR_VARIABLE errors RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT depends MATCHES "shlibs:Depends=([^\n]+)")
    message(FATAL_ERROR "dpkg-shlibdeps could not read the program's dependencies:\n${errors}")
  endif()
  # libc6:arm64 and libc6-arm64-cross are libc6 on the target.
  string(REGEX REPLACE ":[a-z0-9]+( |,|$)" "\\1" depends "${CMAKE_MATCH_1}")
  string(REGEX REPLACE "-[a-z0-9]+-cross( |,|$)" "\\1" depends "${depends}")
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${depends}")
endif()
