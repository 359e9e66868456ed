#include "queries/cycle_table.h"

namespace cyclemax {

// Every positive walk ends at 1 or at a term whose own walk did, so with 1
// known from the start a walk needs no test for 1 of its own.
CycleTable::CycleTable() { lengths_[1] = 1; }

void CycleTable::walk(std::int16_t n) {
  steps_ = 1;
  path_[1] = static_cast<std::uint64_t>(n);
  if (n < 1) {
    return;
  }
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

std::int16_t CycleTable::scan(std::int32_t low, std::int32_t high) {
  std::int16_t best = 1;
  for (std::int32_t n = low; n <= high; ++n) {
    if (lengths_[n] == 0) {
      walk(static_cast<std::int16_t>(n));
    }
    best = lengths_[n] > best ? lengths_[n] : best;
  }
  return best;
}

std::int16_t CycleTable::block_maximum(std::int32_t level, std::int32_t first) {
  std::int16_t& learned = maxima_[level][first];
  if (learned == 0) {
    if (level == 0) {
      // Never block 0: it holds 0, so a range from 1 takes it as its head.
      learned = scan(first * kBlockSize, first * kBlockSize + kBlockSize - 1);
    } else {
      const std::int16_t left = block_maximum(level - 1, first);
      const std::int16_t right = block_maximum(level - 1, first + (1 << (level - 1)));
      learned = left > right ? left : right;
    }
  }
  return learned;
}

std::int16_t CycleTable::largest_cycle_length(std::int16_t low, std::int16_t high) {
  if (high < 1) {
    return 1;
  }
  const std::int32_t from = low < 1 ? 1 : low;
  const std::int32_t to = high;
  // The whole blocks inside the range; the numbers outside them, at most one
  // block's worth at each end, are scanned.
  const std::int32_t first_block = (from + kBlockSize - 1) / kBlockSize;
  const std::int32_t last_block = (to + 1) / kBlockSize - 1;
  if (first_block > last_block) {
    return scan(from, to);
  }
  const std::int32_t count = last_block - first_block + 1;
  const std::int32_t level = std::bit_width(static_cast<std::uint32_t>(count)) - 1;
  std::int16_t best = block_maximum(level, first_block);
  const std::int16_t overlapping = block_maximum(level, last_block - (1 << level) + 1);
  best = overlapping > best ? overlapping : best;
  if (from < first_block * kBlockSize) {
    const std::int16_t head = scan(from, first_block * kBlockSize - 1);
    best = head > best ? head : best;
  }
  if (to >= (last_block + 1) * kBlockSize) {
    const std::int16_t tail = scan((last_block + 1) * kBlockSize, to);
    best = tail > best ? tail : best;
  }
  return best;
}

}  // namespace cyclemax
