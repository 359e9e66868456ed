# Read by cpack for every package it makes, before making it. A Debian
# package installs under /usr, so it is made only from a build whose --help
# names the folder the package puts the README in. For a cross build's
# Debian package it reads the program's dependencies from the cross
# libraries.

# The build's one time, for the times CPack writes itself (the Debian
# package's tar headers) and for strip, which stamps the Windows program
# anew.
set(ENV{SOURCE_DATE_EPOCH} "${CPACK_SOURCE_DATE_EPOCH}")

set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/staged_folders.cmake")
if(CPACK_GENERATOR STREQUAL "ZIP")
  set(CPACK_POST_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/zip_package.cmake")
elseif(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_POST_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/deb_package.cmake")
elseif(CPACK_GENERATOR STREQUAL "TGZ")
  set(CPACK_POST_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/tarball_package.cmake")
endif()

# For the source archive, leave out what git does not track (build trees,
# packages, editor files) and .git too, so that CPack copies no more than
# the archive needs; the archive itself is made again from the tracked
# files (cmake/source_archive.cmake).
if(CPACK_INSTALLED_DIRECTORIES)
  set(CPACK_POST_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/source_archive.cmake")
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

if(CPACK_GENERATOR STREQUAL "DEB" AND NOT CPACK_CYCLEMAX_DOC_DIR STREQUAL "/usr/share/doc/cyclemax")
  message(FATAL_ERROR "this build's --help names ${CPACK_CYCLEMAX_DOC_DIR}, but the Debian package "
                      "installs /usr/share/doc/cyclemax: configure with -DCMAKE_INSTALL_PREFIX=/usr")
endif()

if(CPACK_GENERATOR STREQUAL "DEB" AND CPACK_CYCLEMAX_CROSS_LIBRARIES)
  file(MAKE_DIRECTORY "${CPACK_CYCLEMAX_CROSS_SCRATCH}/debian")
  file(TOUCH "${CPACK_CYCLEMAX_CROSS_SCRATCH}/debian/control")
  execute_process(COMMAND dpkg-shlibdeps -O "-l${CPACK_CYCLEMAX_CROSS_LIBRARIES}" "${CPACK_CYCLEMAX_CROSS_PROGRAM}"
                  WORKING_DIRECTORY "${CPACK_CYCLEMAX_CROSS_SCRATCH}"
                  OUTPUT_VARIABLE depends ERROR_VARIABLE errors RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT depends MATCHES "shlibs:Depends=([^\n]+)")
    message(FATAL_ERROR "dpkg-shlibdeps could not read the program's dependencies:\n${errors}")
  endif()
  include("${CMAKE_CURRENT_LIST_DIR}/target_depends.cmake")
  cyclemax_target_depends(depends "${CMAKE_MATCH_1}")
  # The cross C libraries have a shlibs file but no symbols file, so the scan
  # gives their own version, newer than the program needs: the lowest C
  # library that serves is the newest GLIBC_ symbol version the program asks
  # for.
  execute_process(COMMAND "${CPACK_CYCLEMAX_READELF}" --version-info --wide "${CPACK_CYCLEMAX_CROSS_PROGRAM}"
                  OUTPUT_VARIABLE version_info RESULT_VARIABLE rc)
  string(REGEX MATCHALL "Name: GLIBC_[0-9.]+" needed "${version_info}")
  if(NOT rc EQUAL 0 OR needed STREQUAL "")
    message(FATAL_ERROR "readelf tells no GLIBC_ symbol version the program needs")
  endif()
  set(newest 0)
  foreach(name IN LISTS needed)
    string(REPLACE "Name: GLIBC_" "" version "${name}")
    if(version VERSION_GREATER newest)
      set(newest "${version}")
    endif()
  endforeach()
  string(REGEX REPLACE "(^|, )libc6 \\(>= [^)]+\\)" "\\1libc6 (>= ${newest})" depends "${depends}")
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${depends}")
endif()
