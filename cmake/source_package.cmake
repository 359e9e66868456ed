# Read by cpack for every package it makes. For the source archive it asks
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
