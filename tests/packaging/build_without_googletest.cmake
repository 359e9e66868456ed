# A user's first build on a machine without GoogleTest: the README's run
# command, with GoogleTest hidden from CMake. Then the switches that leave
# the tests out, GoogleTest or not.
#
# cmake -DSOURCE_DIR=... -DWORK_DIR=... -DGENERATOR=... -DCXX=... -P this
# and, for a build for another machine, the same -DCXX_FLAGS=..., -DTOOLCHAIN=...,
# -DEMULATOR=... (its words joined by |) and -DSUFFIX=... (of its programs).
cmake_minimum_required(VERSION 3.25)

function(fail)
  message(FATAL_ERROR ${ARGN})
endfunction()

file(REMOVE_RECURSE "${WORK_DIR}")
set(build "${WORK_DIR}/build")
set(hidden -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON)
# The same compiler, flags and target as the build that runs this.
set(target -DCMAKE_CXX_COMPILER=${CXX} "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}")
string(REPLACE "|" ";" emulator "${EMULATOR}")
if(TOOLCHAIN)
  list(APPEND target -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN})
endif()
if(emulator)
  # A list: through a cache file, which keeps it one.
  file(WRITE "${WORK_DIR}/emulator.cmake"
       "set(CMAKE_CROSSCOMPILING_EMULATOR \"${emulator}\" CACHE STRING \"\")\n")
  list(APPEND target -C "${WORK_DIR}/emulator.cmake")
endif()

execute_process(
  COMMAND ${CMAKE_COMMAND} -S "${SOURCE_DIR}" -B "${build}" -G "${GENERATOR}"
          ${target} ${hidden}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  fail("configure without GoogleTest failed:\n${out}${err}")
endif()
if(NOT out MATCHES "-- Tests not built: GoogleTest not found\n")
  fail("configure did not say that the tests are not built:\n${out}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} --build "${build}" --parallel 4
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  fail("build without GoogleTest failed:\n${out}${err}")
endif()

# Nothing of the tests is built, and a warning would not stop the build.
foreach(test_program tests/cyclemax_unit_tests${SUFFIX} tests/cyclemax_end_to_end_tests${SUFFIX}
                     fuzz/filter_replay${SUFFIX} fuzz/convert_integer_replay${SUFFIX}
                     libcyclemax_fake_platform.a)
  if(EXISTS "${build}/${test_program}")
    fail("${test_program} was built without GoogleTest")
  endif()
endforeach()
file(READ "${build}/compile_commands.json" commands)
if(commands MATCHES "-Werror")
  fail("a user's build treats warnings as errors")
endif()

execute_process(COMMAND ${emulator} "${build}/cyclemax${SUFFIX}" INPUT_FILE "${SOURCE_DIR}/examples/pairs.txt"
                OUTPUT_FILE "${WORK_DIR}/answers" RESULT_VARIABLE rc)
# Compared as hexadecimal: file(READ) as text drops the CRs.
file(READ "${WORK_DIR}/answers" answers HEX)
string(HEX "1 10 20\r\n100 200 125\r\n201 210 89\r\n900 1000 174\r\n10 1 20\r\n31 5 112\r\n" expected)
if(NOT rc EQUAL 0 OR NOT answers STREQUAL expected)
  fail("cyclemax on examples/pairs.txt exited ${rc} and wrote (hex)\n${answers}\ninstead of\n${expected}")
endif()

# Asked for explicitly, the tests without GoogleTest are a configure error.
execute_process(
  COMMAND ${CMAKE_COMMAND} -S "${SOURCE_DIR}" -B "${WORK_DIR}/asked" -G "${GENERATOR}"
          ${target} ${hidden} -DCYCLEMAX_TESTS=ON
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0)
  fail("-DCYCLEMAX_TESTS=ON without GoogleTest configured:\n${out}")
endif()
if(NOT err MATCHES "CYCLEMAX_TESTS is ON but GoogleTest was not found")
  fail("-DCYCLEMAX_TESTS=ON without GoogleTest failed for another reason:\n${err}")
endif()

# CTest's own switch leaves the tests out as well, GoogleTest found or not,
# and it is not reported as unused.
execute_process(
  COMMAND ${CMAKE_COMMAND} -S "${SOURCE_DIR}" -B "${WORK_DIR}/off" -G "${GENERATOR}"
          ${target} -DBUILD_TESTING=OFF
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  fail("configure with -DBUILD_TESTING=OFF failed:\n${out}${err}")
endif()
if(NOT out MATCHES "-- Tests not built: BUILD_TESTING is OFF\n" OR EXISTS "${WORK_DIR}/off/tests")
  fail("-DBUILD_TESTING=OFF did not leave the tests out:\n${out}")
endif()
if(err MATCHES "not used")
  fail("-DBUILD_TESTING=OFF was reported as unused:\n${err}")
endif()

# The two switches asked the opposite ways: a configure error, not a choice.
execute_process(
  COMMAND ${CMAKE_COMMAND} -S "${SOURCE_DIR}" -B "${WORK_DIR}/both" -G "${GENERATOR}"
          ${target} -DBUILD_TESTING=OFF -DCYCLEMAX_TESTS=ON
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0 OR NOT err MATCHES "CYCLEMAX_TESTS is ON but BUILD_TESTING is OFF")
  fail("-DBUILD_TESTING=OFF -DCYCLEMAX_TESTS=ON did not stop the configure:\n${out}${err}")
endif()

file(REMOVE_RECURSE "${WORK_DIR}")
