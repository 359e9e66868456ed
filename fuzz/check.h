// A failed expectation in a fuzz target ends the process loudly, so the
// fuzzer keeps the input that caused it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace cyclemax::fuzzing {

inline void require(bool holds, const char* what) {
  if (!holds) {
    (void)std::fprintf(stderr, "expectation failed: %s\n", what);
    std::abort();
  }
}

// A number from an input's first four bytes, least significant first on
// every machine, so that a corpus file means the same value everywhere.
inline std::int32_t little_endian_int32(const std::uint8_t* bytes) {
  std::uint32_t bits = 0;
  for (int at = 3; at >= 0; --at) {
    bits = (bits << 8U) | bytes[at];
  }
  return static_cast<std::int32_t>(bits);
}

}  // namespace cyclemax::fuzzing
