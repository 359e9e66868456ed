#pragma once

#include <array>
#include <bit>
#include <cstdint>

namespace cyclemax {

// Cycle lengths of the numbers 1..32767 and maxima over blocks of them, so
// that a range is answered from a few entries instead of a walk through it.
// Everything is exact once learned and kept for the whole run; nothing is
// learned before a range needs it, and a block is learned whole.
class CycleTable {
 public:
  static constexpr std::int32_t kLargestStored = 32767;
  // Sizes from 8 to 256 answered a learned range equally fast, and a learned
  // range within one block costs its width whatever the size; the largest
  // keeps the maxima in one page, and a fresh page costs more than the walks
  // of a block.
  static constexpr std::int32_t kBlockSize = 256;
  static constexpr std::int32_t kBlocks = (kLargestStored + 1) / kBlockSize;
  // Level k holds the maximum of 2^k consecutive blocks from each block on,
  // so any run of blocks is covered by two overlapping entries of one level.
  static constexpr std::int32_t kLevels = std::bit_width(static_cast<std::uint32_t>(kBlocks));
  // No walk from a 16-bit starting number has more than 308 terms.
  static constexpr std::int32_t kPathCapacity = 512;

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

  // Walks every number of the block not yet known and takes its maxima.
  void learn_block(std::int32_t block);
  // The maximum over blocks first .. first + 2^level - 1, learned on first
  // use; the learned case stays inline, as nearly every range takes it.
  std::int16_t block_maximum(std::int32_t level, std::int32_t first) {
    const std::int16_t learned = maxima_[level][first];
    return learned != 0 ? learned : learn_maximum(level, first);
  }
  std::int16_t learn_maximum(std::int32_t level, std::int32_t first);

  std::array<std::int16_t, kLargestStored + 1> lengths_{};
  // Within a learned block, the largest length from its first number up to
  // n, and from n down to its last; a range's two end blocks are read here.
  std::array<std::int16_t, kLargestStored + 1> up_to_{};
  std::array<std::int16_t, kLargestStored + 1> down_from_{};
  // 0 while not learned; every learned maximum is at least 1.
  std::array<std::array<std::int16_t, kBlocks>, kLevels> maxima_{};
  std::array<std::uint64_t, kPathCapacity + 1> path_{};
  std::int32_t steps_ = 0;
};

}  // namespace cyclemax
