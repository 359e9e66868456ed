// Cycle lengths computed the slow, obvious way, to check the table against.
#pragma once

#include <cstdint>

namespace cyclemax::testing {

inline int reference_cycle_length(std::uint64_t n) {
  int length = 1;
  while (n != 1) {
    n = n % 2 == 0 ? n / 2 : 3 * n + 1;
    ++length;
  }
  return length;
}

// The answer for a pair: numbers below 1 have no length and add nothing.
inline int reference_answer(int a, int b) {
  const int low = a < b ? a : b;
  const int high = a < b ? b : a;
  int best = 1;
  for (int n = low < 1 ? 1 : low; n <= high; ++n) {
    const int length = reference_cycle_length(static_cast<std::uint64_t>(n));
    best = length > best ? length : best;
  }
  return best;
}

}  // namespace cyclemax::testing
