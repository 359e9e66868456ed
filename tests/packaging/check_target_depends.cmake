# The dependencies of a cross build's package, as its target names them,
# from the forms dpkg-shlibdeps gives for the cross libraries: cmake -P.
include("${CMAKE_CURRENT_LIST_DIR}/../../cmake/target_depends.cmake")
set(cases
  "libc6-arm64-cross (>= 2.34), libgcc-s1-arm64-cross (>= 3.0)|libc6 (>= 2.34), libgcc-s1 (>= 3.0)"
  "libc6:arm64 (>= 2.34), libstdc++6:arm64 (>= 12)|libc6 (>= 2.34), libstdc++6 (>= 12)"
  "libc6-armhf-cross (>= 2.4)|libc6 (>= 2.4)"
  "libc6-arm64-cross|libc6"
  "libc6 (>= 2.34), libstdc++6 (>= 12)|libc6 (>= 2.34), libstdc++6 (>= 12)"
  "libcross-tools (>= 1)|libcross-tools (>= 1)")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 given)
  list(GET parts 1 wanted)
  cyclemax_target_depends(got "${given}")
  if(NOT got STREQUAL wanted)
    message(SEND_ERROR "\"${given}\" gave \"${got}\", not \"${wanted}\"")
  endif()
endforeach()
