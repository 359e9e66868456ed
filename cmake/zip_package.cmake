# Run by cpack once it has made the Windows zip: makes it again from the
# same files, so that it carries only what they are. CPack's own zip holds
# the builder's user and group, and times in the local time zone. This one
# holds the files in name order, each with its mode and one time, the
# build's, as UTC (the zip format has no time zone), and nothing else.
list(GET CPACK_PACKAGE_FILES 0 zip_file)
# cpack goes on after a failed script: no package is better than CPack's.
file(REMOVE "${zip_file}")
# The files are in a folder named as the zip, which they keep in it.
get_filename_component(stage "${CPACK_TEMPORARY_DIRECTORY}" DIRECTORY)
if(NOT CPACK_CYCLEMAX_ZIP)
  message(FATAL_ERROR "the Windows zip is made with zip, which was not found (Debian: zip)")
endif()
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${stage}"
     "${CPACK_TEMPORARY_DIRECTORY}/*")
list(SORT files)
foreach(file IN LISTS files)
  execute_process(COMMAND touch -h -d "@${CPACK_SOURCE_DATE_EPOCH}" "${file}"
                  WORKING_DIRECTORY "${stage}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
# zip takes options from the environment too.
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=ZIPOPT TZ=UTC0
                        "${CPACK_CYCLEMAX_ZIP}" -q -X -D -9 "${zip_file}" -- ${files}
                WORKING_DIRECTORY "${stage}" COMMAND_ERROR_IS_FATAL ANY)
