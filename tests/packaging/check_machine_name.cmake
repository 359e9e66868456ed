# The machine in a static tarball's name, from the compiler's triplet:
# cmake -P.
include("${CMAKE_CURRENT_LIST_DIR}/../../cmake/machine_name.cmake")
set(cases
  "x86_64-linux-gnu|x86_64"
  "aarch64-linux-gnu|aarch64"
  "arm-linux-gnueabihf|armhf"
  "armv7l-unknown-linux-gnueabihf|armhf"
  "arm-linux-gnueabi|arm"
  "s390x-linux-gnu|s390x")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 triplet)
  list(GET parts 1 wanted)
  cyclemax_machine_name(got "${triplet}")
  if(NOT got STREQUAL wanted)
    message(SEND_ERROR "${triplet} gave \"${got}\", not \"${wanted}\"")
  endif()
endforeach()
