#include "queries/cycle_table.h"

#include <algorithm>

namespace cyclemax {

void CycleTable::walk(std::int16_t n) {
  steps_ = 1;
  path_[1] = static_cast<std::uint64_t>(n);
  if (n < 1) {
    return;
  }
  // Every positive walk ends at 1 or at a term whose own walk did, so with 1
  // known a walk needs no test for 1 of its own. Set here rather than in a
  // constructor, which would make start-up touch every page of the table.
  lengths_[1] = 1;
  // Terms stay positive, and 64 bits hold the highest any 16-bit start
  // reaches (121012864) many times over.
  std::uint64_t current = path_[1];
  std::int32_t s = 1;
  while (!known(current)) {
    // Odd and even come in no pattern a branch could learn; select instead.
    const std::uint64_t odd = 0U - (current & 1U);
    current = ((3 * current + 1) & odd) | ((current >> 1) & ~odd);
    path_[++s] = current;
  }
  std::int32_t length = lengths_[current];
  for (std::int32_t k = s - 1; k >= 1; --k) {
    ++length;
    const std::uint64_t term = path_[k];
    if (term <= kLargestStored) {
      lengths_[term] = static_cast<std::int16_t>(length);
    }
  }
  steps_ = s;
}

void CycleTable::learn_block(std::int32_t block) {
  const std::int32_t first = block * kBlockSize;
  const std::int32_t last = first + kBlockSize - 1;
  // 0 has no length and is never walked; it only sits in block 0.
  for (std::int32_t n = first < 1 ? 1 : first; n <= last; ++n) {
    if (lengths_[n] == 0) {
      walk(static_cast<std::int16_t>(n));
    }
  }
  std::int16_t best = 0;
  for (std::int32_t n = first; n <= last; ++n) {
    best = std::max(best, lengths_[n]);
    up_to_[n] = best;
  }
  best = 0;
  for (std::int32_t n = last; n >= first; --n) {
    best = std::max(best, lengths_[n]);
    down_from_[n] = best;
  }
  maxima_[0][block] = up_to_[last];
}

std::int16_t CycleTable::learn_maximum(std::int32_t level, std::int32_t first) {
  if (level == 0) {
    learn_block(first);
  } else {
    maxima_[level][first] = std::max(block_maximum(level - 1, first),
                                     block_maximum(level - 1, first + (1 << (level - 1))));
  }
  return maxima_[level][first];
}

std::int16_t CycleTable::largest_cycle_length(std::int16_t low, std::int16_t high) {
  if (high < 1) {
    return 1;
  }
  const std::int32_t from = low < 1 ? 1 : low;
  const std::int32_t to = high;
  const std::int32_t first_block = from / kBlockSize;
  const std::int32_t last_block = to / kBlockSize;
  // Learning a block's maximum learns the block.
  (void)block_maximum(0, first_block);
  if (first_block == last_block) {
    return *std::max_element(lengths_.begin() + from, lengths_.begin() + to + 1);
  }
  (void)block_maximum(0, last_block);
  std::int16_t best = std::max(down_from_[from], up_to_[to]);
  // The blocks between the two ends, as two runs of 2^level blocks that may
  // overlap.
  const std::int32_t count = last_block - first_block - 1;
  if (count > 0) {
    const auto level =
        static_cast<std::int32_t>(std::bit_width(static_cast<std::uint32_t>(count))) - 1;
    best = std::max({best, block_maximum(level, first_block + 1),
                     block_maximum(level, last_block - (1 << level))});
  }
  return best;
}

}  // namespace cyclemax
