// A failed expectation in a fuzz target ends the process loudly, so the
// fuzzer keeps the input that caused it.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace cyclemax::fuzzing {

inline void require(bool holds, const char* what) {
  if (!holds) {
    (void)std::fprintf(stderr, "expectation failed: %s\n", what);
    std::abort();
  }
}

}  // namespace cyclemax::fuzzing
