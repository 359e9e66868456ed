# cyclemax_ipo_supported(RESULT): whether the compiler, its archiver and the
# linker optimise across files: a static library and a program that calls
# into it, built with link-time optimisation in a project of their own.
#
# CMake's own check_ipo_supported builds its probe so too, but that project
# rebuilds its build system whenever one of its inputs is newer than the
# probe, and the toolchain file, which lies in the source tree, is one. In
# a tree whose files are dated ahead of the clock (a source archive
# unpacked at once, a clock behind the archive's), the rebuild runs
# without the cross toolchain, fails, and turns the optimisation off: the
# same source makes another program. This probe writes its files now and
# keeps its build system as made, so its answer follows the toolchain
# alone, whatever the files' dates.
function(cyclemax_ipo_supported result)
  set(probe "${CMAKE_BINARY_DIR}/CMakeFiles/cyclemax_ipo_probe")
  file(REMOVE_RECURSE "${probe}")
  file(WRITE "${probe}/src/CMakeLists.txt" "cmake_minimum_required(VERSION ${CMAKE_VERSION})
project(ipo_probe LANGUAGES CXX)
add_library(part STATIC part.cpp)
add_executable(whole whole.cpp)
target_link_libraries(whole PRIVATE part)
")
  file(WRITE "${probe}/src/part.cpp" "int part(int n) { return n * 3 + 1; }\n")
  file(WRITE "${probe}/src/whole.cpp" "int part(int n);
int main(int argc, char**) { return part(argc) == 4 ? 0 : 1; }
")
  try_compile(CYCLEMAX_IPO_PROBE
    PROJECT ipo_probe
    SOURCE_DIR "${probe}/src"
    BINARY_DIR "${probe}/bin"
    CMAKE_FLAGS
      -DCMAKE_SUPPRESS_REGENERATION=ON
      -DCMAKE_INTERPROCEDURAL_OPTIMIZATION=ON
      -DCMAKE_POLICY_DEFAULT_CMP0069=NEW
      -DCMAKE_BUILD_TYPE=Release
      "-DCMAKE_CXX_FLAGS=${CMAKE_CXX_FLAGS}"
      "-DCMAKE_CXX_FLAGS_RELEASE=${CMAKE_CXX_FLAGS_RELEASE}"
    OUTPUT_VARIABLE output)
  # try_compile keeps its answer in the cache; this one is asked anew.
  set(works ${CYCLEMAX_IPO_PROBE})
  unset(CYCLEMAX_IPO_PROBE CACHE)
  if(NOT works)
    file(APPEND "${CMAKE_BINARY_DIR}/CMakeFiles/CMakeError.log"
      "Link-time optimisation probe failed:\n${output}\n")
  endif()
  message(STATUS "Link-time optimisation: ${works}")
  set(${result} ${works} PARENT_SCOPE)
endfunction()
