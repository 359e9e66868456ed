#pragma once

#include <array>
#include <bit>
#include <cstdint>

namespace cyclemax {

// Cycle lengths of the numbers 1..32767, and the maxima of blocks of
// consecutive numbers. Both are exact once learned and are kept for the
// whole run; nothing is learned before a range needs it.
class CycleTable {
 public:
  static constexpr std::int32_t kLargestStored = 32767;
  // Chosen by measurement: ranges narrower than two blocks are scanned
  // number by number, so smaller blocks make those cheaper, and larger ones
  // make the first pass over a block and the maxima table cheaper.
  static constexpr std::int32_t kBlockSize = 16;
  static constexpr std::int32_t kBlocks = (kLargestStored + 1) / kBlockSize;
  // Level k holds the maximum of 2^k consecutive blocks from each block on,
  // so any run of blocks is covered by two overlapping entries of one level.
  static constexpr std::int32_t kLevels = std::bit_width(static_cast<std::uint32_t>(kBlocks));
  // No walk from a 16-bit starting number has more than 308 terms.
  static constexpr std::int32_t kPathCapacity = 512;

  CycleTable();

  // Learns the cycle length of n and of every term on its walk not yet
  // known. A starting number below 1 has no cycle length and learns nothing.
  void walk(std::int16_t n);

  // The largest cycle length of any number from low to high, both included,
  // low <= high; 1 when none of them is positive.
  std::int16_t largest_cycle_length(std::int16_t low, std::int16_t high);

  // The cycle length of v (0..32767), or 0 while unknown.
  [[nodiscard]] std::int16_t entry(std::int32_t v) const { return lengths_[v]; }

  // The terms of the last walk, 1-based as they were met.
  [[nodiscard]] std::int32_t path_length() const { return steps_; }
  [[nodiscard]] std::uint64_t path_term(std::int32_t k) const { return path_[k]; }

 private:
  [[nodiscard]] bool known(std::uint64_t term) const {
    return term <= kLargestStored && lengths_[term] != 0;
  }

  // The largest length from low to high (1 <= low <= high <= 32767), walking
  // whatever is not known yet.
  std::int16_t scan(std::int32_t low, std::int32_t high);
  // The maximum over blocks first .. first + 2^level - 1, learned on first use.
  std::int16_t block_maximum(std::int32_t level, std::int32_t first);

  std::array<std::int16_t, kLargestStored + 1> lengths_{};
  // 0 while not learned; every learned maximum is at least 1.
  std::array<std::array<std::int16_t, kBlocks>, kLevels> maxima_{};
  std::array<std::uint64_t, kPathCapacity + 1> path_{};
  std::int32_t steps_ = 0;
};

}  // namespace cyclemax
