#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace cyclemax {

// Cycle lengths of the numbers 1..32767 and maxima over blocks of them, so
// that a range is answered from a few entries instead of a look at each of
// its numbers. All of it is made by the compiler and read-only in the
// program: nothing is walked or written while pairs are answered.
struct CycleTable {
  static constexpr std::int32_t kLargestStored = 32767;
  // A range that runs from one block into another is read from its two end
  // blocks and the blocks between; the size keeps the maxima between blocks
  // to 32 KiB.
  static constexpr std::int32_t kBlockSize = 256;
  static constexpr std::int32_t kBlocks = (kLargestStored + 1) / kBlockSize;

  using Numbers = std::array<std::int16_t, kLargestStored + 1>;
  // The longest cycle of any number from 1 to kLargestStored, and the
  // bits that hold it.
  static constexpr std::int16_t kLongestCycle = 308;
  static constexpr unsigned kLengthBits = 9;
  static_assert(kLongestCycle < 1 << kLengthBits);

  // A range of fewer than kWindowSpan numbers is covered by two
  // overlapping windows of one size instead of a look at each of its
  // numbers: windows[k][n] is the largest length of the 2^k numbers from n
  // on (of those there are, at the top). Level 0 is each number's own
  // length; 0 has none and holds 0.
  static constexpr std::int32_t kWindowLevels = 8;
  static constexpr std::uint32_t kWindowSpan = (1U << kWindowLevels) - 1;
  std::array<Numbers, kWindowLevels> windows;
  // Within each block, the largest length from its first number up to n,
  // and from n down to its last; a range's two end blocks are read here.
  Numbers up_to;
  Numbers down_from;
  // between[i][j], i < j: the largest length in the blocks after block i
  // and before block j, 0 when there are none; so the blocks a range covers
  // whole are one look-up.
  std::array<std::array<std::int16_t, kBlocks>, kBlocks> between;
  // For a range of width w, high - low, below kWindowSpan: the level of
  // the two windows that cover it, and how far after low the second
  // begins.
  std::array<std::uint8_t, kWindowSpan> window_level;
  std::array<std::uint8_t, kWindowSpan> second_window;
  // So the only range within one block that the windows leave is the whole
  // block, which its end blocks' maxima answer as well.
  static_assert(kWindowSpan >= kBlockSize - 1);

  // The cycle length of n, from 0 to kLargestStored.
  [[nodiscard]] constexpr std::int16_t length(std::int32_t n) const {
    return windows[0][static_cast<std::size_t>(n)];
  }
  // The largest cycle length of any number from low to high, both included,
  // low <= high; 1 when none of them is positive. In line: a pair's answer
  // is a few look-ups.
  [[nodiscard]] std::int16_t largest_cycle_length(std::int16_t low, std::int16_t high) const;
};

// The one table of the program.
extern const CycleTable kCycleTable;

inline std::int16_t CycleTable::largest_cycle_length(std::int16_t low, std::int16_t high) const {
  // Numbers below 1 add nothing; a range of them alone is answered as 1
  // is, with 1. Unsigned from here on, as every index is positive.
  const auto from = static_cast<std::uint32_t>(std::max<std::int16_t>(low, 1));
  const auto to = static_cast<std::uint32_t>(std::max<std::int16_t>(high, 1));
  const std::uint32_t width = to - from;
  const std::int16_t longest = [&] {
    if (width < kWindowSpan) {
      const Numbers& window = windows[window_level[width]];
      return std::max(window[from], window[from + second_window[width]]);
    }
    // A whole block, the one range here within a block, has nothing
    // between.
    return std::max({down_from[from], up_to[to], between[from / kBlockSize][to / kBlockSize]});
  }();
  // Every length fits the bits its build proves, and said so, the answer's
  // digits are counted without a test.
  return static_cast<std::int16_t>(longest & ((1 << kLengthBits) - 1));
}

}  // namespace cyclemax
