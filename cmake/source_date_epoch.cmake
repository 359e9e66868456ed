# The one time a build writes into its packages, as a count of seconds since
# 1970 (UTC), in SOURCE_DATE_EPOCH: the environment's, where a user or a
# distribution sets it; else the stamp a source archive carries; else the
# last commit's. Fixed when CMake configures, so that every package made
# from this build carries the same time whatever the clock says then.
set(stamp_file "${PROJECT_SOURCE_DIR}/SOURCE_DATE_EPOCH")
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
  set(origin "the environment")
elseif(EXISTS "${stamp_file}")
  file(STRINGS "${stamp_file}" SOURCE_DATE_EPOCH LIMIT_COUNT 1)
  set(origin "${stamp_file}")
else()
  execute_process(COMMAND git -C "${PROJECT_SOURCE_DIR}" log -1 --format=%ct
                  OUTPUT_VARIABLE SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE rc ERROR_QUIET)
  set(origin "the last commit")
  if(rc EQUAL 0)
    # A new commit or checkout configures again, for the new time.
    execute_process(COMMAND git -C "${PROJECT_SOURCE_DIR}" rev-parse --path-format=absolute
                            --git-path logs/HEAD
                    OUTPUT_VARIABLE head_log OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(EXISTS "${head_log}")
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${head_log}")
    endif()
  else()
    string(TIMESTAMP SOURCE_DATE_EPOCH "%s" UTC)
    message(WARNING "neither git nor ${stamp_file} tells the time of these sources: "
                    "the packages carry the time of this configuration and differ from build to build")
    set(origin "the clock")
  endif()
endif()
if(NOT SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH from ${origin} is '${SOURCE_DATE_EPOCH}', not a count of seconds")
endif()
message(STATUS "Package time: ${SOURCE_DATE_EPOCH} (from ${origin})")
