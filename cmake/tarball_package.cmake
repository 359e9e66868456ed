# Run by cpack once it has made the static program's tarball: makes it again
# from the same files, so that it carries only what they are. CPack's own
# tar takes the builder's user and umask; this one holds the files in name
# order, owned by root, the program 0755 and the rest 0644 (as install()
# gives them, whatever the umask), its folder 0755 (as
# cmake/staged_folders.cmake makes it), all with the build's one time.
include("${CMAKE_CURRENT_LIST_DIR}/reproducible_tar.cmake")
list(GET CPACK_PACKAGE_FILES 0 archive)
# cpack goes on after a failed script: no package is better than CPack's.
file(REMOVE "${archive}")
# The folder the files were installed into, named as the package.
get_filename_component(top "${CPACK_TEMPORARY_DIRECTORY}" NAME)
get_filename_component(stage "${CPACK_TEMPORARY_DIRECTORY}" DIRECTORY)
if(NOT top STREQUAL CPACK_PACKAGE_FILE_NAME)
  message(FATAL_ERROR "the tarball's files are in ${CPACK_TEMPORARY_DIRECTORY}, not in a folder named as it")
endif()

cyclemax_reproducible_tar("${archive}" "${stage}" "${top}")
