#include "cycle_table/cycle_table.h"

#include <algorithm>
#include <bit>

namespace cyclemax {
namespace {

using Numbers = CycleTable::Numbers;

constexpr std::int32_t kLargest = CycleTable::kLargestStored;
constexpr std::int32_t kBlockSize = CycleTable::kBlockSize;
constexpr std::int32_t kBlocks = CycleTable::kBlocks;
// No walk from a 16-bit starting number has more than 308 terms.
constexpr std::int32_t kPathCapacity = 512;

// The tables are built through plain pointers: a compiler counts every call
// it evaluates, and an element access through std::array is one.

// Walks n up to the first term whose length is known, then gives every
// stored term on the way its length, counting back from that one. Terms
// stay positive, and 32 bits hold the highest any 16-bit start reaches
// (121012864).
constexpr void walk(std::int16_t* lengths, std::uint32_t* path, std::int32_t n) {
  std::int32_t steps = 0;
  auto term = static_cast<std::uint32_t>(n);
  while (term > kLargest || lengths[term] == 0) {
    path[steps++] = term;
    term = term % 2 == 0 ? term / 2 : 3 * term + 1;
  }
  std::int16_t length = lengths[term];
  while (steps > 0) {
    ++length;
    const std::uint32_t earlier = path[--steps];
    if (earlier <= kLargest) {
      lengths[earlier] = length;
    }
  }
}

constexpr void walk_all(std::int16_t* lengths) {
  std::uint32_t path[kPathCapacity]{};
  // Every walk ends at 1 or at a term whose own walk did.
  lengths[1] = 1;
  for (std::int32_t n = 2; n <= kLargest; ++n) {
    if (lengths[n] == 0) {
      walk(lengths, path, n);
    }
  }
}

constexpr void take_block_maxima(const std::int16_t* lengths, std::int16_t* up_to,
                                 std::int16_t* down_from, std::int16_t* block_maxima) {
  for (std::int32_t block = 0; block < kBlocks; ++block) {
    const std::int32_t first = block * kBlockSize;
    const std::int32_t last = first + kBlockSize - 1;
    std::int16_t best = 0;
    for (std::int32_t n = first; n <= last; ++n) {
      best = lengths[n] > best ? lengths[n] : best;
      up_to[n] = best;
    }
    best = 0;
    for (std::int32_t n = last; n >= first; --n) {
      best = lengths[n] > best ? lengths[n] : best;
      down_from[n] = best;
    }
    block_maxima[block] = best;
  }
}

// between[i][j] for every i < j; the rest stays 0.
constexpr void take_between(const std::int16_t* block_maxima,
                            std::array<std::int16_t, kBlocks>* between) {
  for (std::int32_t i = 0; i < kBlocks; ++i) {
    std::int16_t* const row = between[i].data();
    std::int16_t best = 0;
    for (std::int32_t j = i + 1; j < kBlocks; ++j) {
      row[j] = best;
      best = block_maxima[j] > best ? block_maxima[j] : best;
    }
  }
}

constexpr void take_windows(const std::int16_t* below, std::int16_t* level, std::int32_t half) {
  for (std::int32_t n = 0; n <= kLargest; ++n) {
    level[n] = std::max(below[n], below[n + half <= kLargest ? n + half : n]);
  }
}

constexpr CycleTable make_table() {
  CycleTable table{};
  std::int16_t* const lengths = table.windows[0].data();
  walk_all(lengths);
  std::int16_t block_maxima[kBlocks]{};
  take_block_maxima(lengths, table.up_to.data(), table.down_from.data(), block_maxima);
  take_between(block_maxima, table.between.data());
  for (std::int32_t level = 1; level < CycleTable::kWindowLevels; ++level) {
    take_windows(table.windows[level - 1].data(), table.windows[level].data(), 1 << (level - 1));
  }
  // The widest windows that fit a range of width + 1 numbers, one from
  // each end.
  for (std::uint32_t width = 0; width < CycleTable::kWindowSpan; ++width) {
    const auto level = static_cast<std::uint32_t>(std::bit_width(width + 1) - 1);
    table.window_level[width] = static_cast<std::uint8_t>(level);
    table.second_window[width] = static_cast<std::uint8_t>(width + 1 - (1U << level));
  }
  return table;
}

}  // namespace

constexpr CycleTable kCycleTable = make_table();

static_assert(kCycleTable.length(1) == 1);
static_assert(kCycleTable.length(22) == 16);
static_assert(kCycleTable.length(27) == 112);
static_assert(kCycleTable.length(26623) == 308);
static_assert(*std::max_element(kCycleTable.windows[0].begin(), kCycleTable.windows[0].end()) ==
              CycleTable::kLongestCycle);
static_assert(*std::min_element(kCycleTable.windows[0].begin() + 1, kCycleTable.windows[0].end()) ==
              1);
static_assert(kCycleTable.between[0][CycleTable::kBlocks - 1] == 308);

}  // namespace cyclemax
