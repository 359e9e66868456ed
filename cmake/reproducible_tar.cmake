# The one way the packages' tarballs are made, for the scripts cpack runs
# after its own: the folder TOP inside STAGE becomes the gzipped ARCHIVE,
# entries in name order, owned by root, all with the build's one time, and
# compressed without a name or a time, whatever options the builder's
# environment would give tar and gzip. The modes are the caller's to set.
# A failure, or a tool that was not found, leaves no archive: cpack goes on
# after a failed script, and no package is better than CPack's own.

function(cyclemax_reproducible_tar archive stage top)
  file(REMOVE "${archive}")
  foreach(tool TAR GZIP)
    if(NOT CPACK_CYCLEMAX_${tool})
      message(FATAL_ERROR "${archive} is made with ${tool}, which was not found")
    endif()
  endforeach()
  unset(ENV{TAR_OPTIONS})
  unset(ENV{GZIP})
  execute_process(
    COMMAND "${CPACK_CYCLEMAX_TAR}" --create --format=gnu --sort=name --owner=root:0 --group=root:0
            --mtime=@${CPACK_SOURCE_DATE_EPOCH} --file=- -C "${stage}" "${top}"
    COMMAND "${CPACK_CYCLEMAX_GZIP}" -9n
    OUTPUT_FILE "${archive}" RESULTS_VARIABLE rc)
  if(NOT rc STREQUAL "0;0")
    file(REMOVE "${archive}")
    message(FATAL_ERROR "making ${archive}: ${rc}")
  endif()
endfunction()
