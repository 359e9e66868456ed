// Cycle lengths computed the slow, obvious way, to check the table against.
#pragma once

#include <cstdint>
#include <vector>

namespace cyclemax::testing {

inline int reference_cycle_length(std::uint64_t n) {
  int length = 1;
  while (n != 1) {
    n = n % 2 == 0 ? n / 2 : 3 * n + 1;
    ++length;
  }
  return length;
}

// The length of every 16-bit number from 1 on, each walked on its own; 0
// where there is none.
inline const std::vector<int>& reference_lengths() {
  static const std::vector<int> lengths = [] {
    std::vector<int> all(32768, 0);
    for (std::uint64_t n = 1; n < all.size(); ++n) {
      all[n] = reference_cycle_length(n);
    }
    return all;
  }();
  return lengths;
}

// The answer for a pair of 16-bit numbers: numbers below 1 have no length
// and add nothing.
inline int reference_answer(int a, int b) {
  const int low = a < b ? a : b;
  const int high = a < b ? b : a;
  int best = 1;
  for (int n = low < 1 ? 1 : low; n <= high; ++n) {
    const int length = reference_lengths()[static_cast<std::size_t>(n)];
    best = length > best ? length : best;
  }
  return best;
}

}  // namespace cyclemax::testing
