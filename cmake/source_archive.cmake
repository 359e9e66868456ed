# Run by cpack once it has made the source archive: makes it again from
# the files git tracks, as they are in the tree, so that it carries only
# what they are. Each file keeps the execute bit git records and nothing
# else of its mode (0755 or 0644), each folder is 0755, all are owned by
# root, and all carry the build's one time; SOURCE_DATE_EPOCH beside them
# holds that time for a build from the archive, where there is no git.
include("${CMAKE_CURRENT_LIST_DIR}/reproducible_tar.cmake")
list(GET CPACK_PACKAGE_FILES 0 archive)
# cpack goes on after a failed script: no package is better than CPack's.
file(REMOVE "${archive}")
list(GET CPACK_INSTALLED_DIRECTORIES 0 source_dir)
set(top "${CPACK_PACKAGE_FILE_NAME}")
set(stage "${CPACK_TOPLEVEL_DIRECTORY}/reproducible")
set(dir_mode OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(file_mode OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

execute_process(COMMAND git -c core.quotePath=off -C "${source_dir}" ls-files --stage
                OUTPUT_VARIABLE index RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR index STREQUAL "")
  message(FATAL_ERROR "git does not tell the tracked files of ${source_dir}")
endif()
string(REPLACE "\n" ";" index "${index}")
set(dirs "${stage}/${top}")
foreach(entry IN LISTS index)
  if(entry STREQUAL "")
    continue()
  endif()
  if(NOT entry MATCHES "^(100644|100755) [0-9a-f]+ 0\t(.+)$")
    message(FATAL_ERROR "the source archive holds plain files only, not: ${entry}")
  endif()
  set(git_mode "${CMAKE_MATCH_1}")
  set(path "${CMAKE_MATCH_2}")
  set(copy "${stage}/${top}/${path}")
  get_filename_component(dir "${copy}" DIRECTORY)
  file(MAKE_DIRECTORY "${dir}")
  # Up to the top folder, and never past it.
  while(NOT dir IN_LIST dirs AND NOT dir STREQUAL "${stage}")
    list(APPEND dirs "${dir}")
    get_filename_component(dir "${dir}" DIRECTORY)
  endwhile()
  file(COPY_FILE "${source_dir}/${path}" "${copy}")
  if(git_mode STREQUAL "100755")
    file(CHMOD "${copy}" PERMISSIONS ${dir_mode})
  else()
    file(CHMOD "${copy}" PERMISSIONS ${file_mode})
  endif()
endforeach()
file(WRITE "${stage}/${top}/SOURCE_DATE_EPOCH" "${CPACK_SOURCE_DATE_EPOCH}\n")
file(CHMOD "${stage}/${top}/SOURCE_DATE_EPOCH" PERMISSIONS ${file_mode})
file(CHMOD ${dirs} PERMISSIONS ${dir_mode})

cyclemax_reproducible_tar("${archive}" "${stage}" "${top}")
