#include "cycle_table/cycle_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "reference.h"

namespace cyclemax {
namespace {

using testing::reference_answer;
using testing::reference_cycle_length;

using Range = std::pair<std::int16_t, std::int16_t>;

const CycleTable& table = kCycleTable;

// The compiler's walks share their terms; these walk each number alone.
TEST(CycleTable, EveryLengthIsThatOfAPlainWalk) {
  for (int v = 1; v <= CycleTable::kLargestStored; ++v) {
    ASSERT_EQ(table.length(v), reference_cycle_length(static_cast<std::uint64_t>(v))) << v;
  }
  EXPECT_EQ(table.length(0), 0);
}

TEST(CycleTable, EveryRangeOfOneNumberIsItsLength) {
  for (int v = -32768; v <= 32767; ++v) {
    const auto n = static_cast<std::int16_t>(v);
    ASSERT_EQ(table.largest_cycle_length(n, n), reference_answer(v, v)) << v;
  }
}

// Ranges that meet the blocks at every kind of edge: inside one block,
// starting or ending on a block's first or last number, across two blocks
// and across many; and ranges touching 1, 32767, 0 and the negatives.
std::vector<Range> edge_ranges() {
  constexpr int b = CycleTable::kBlockSize;
  std::vector<Range> ranges = {
      {1, 1},     {0, 0},     {-5, -1},   {-32768, -32768}, {-32768, 0},    {-3, 5},
      {0, b},     {1, b - 1}, {1, b},     {2, b + 1},       {1, 2 * b},     {1, 10000},
      {1, 32767}, {0, 32767}, {-1, 9999}, {32767, 32767},   {32766, 32767}, {-32768, 32767},
  };
  const auto add = [&ranges](int low, int high) {
    if (low <= high && low >= -32768 && high <= 32767) {
      ranges.emplace_back(static_cast<std::int16_t>(low), static_cast<std::int16_t>(high));
    }
  };
  constexpr int last = CycleTable::kBlocks - 1;
  for (const int block : {1, 2, 3, last / 3, last / 2, last - 2, last - 1, last}) {
    for (const int span : {0, 1, 2, 3, 7, last / 2, last}) {
      const int start = block * b;
      const int end = (block + span) * b;
      for (const int low : {start - 1, start, start + 1, start + b / 2}) {
        for (const int high : {end - 2, end - 1, end, end + b - 1, low + 1, low + 2}) {
          add(low, high);
        }
      }
      add(32767 - end + start, 32767);
    }
  }
  return ranges;
}

// Ranges anywhere in 16 bits, at most `width` apart: both ends drawn
// alike, the second again until it is near enough.
std::vector<Range> random_ranges(std::size_t count, int width) {
  // The same ranges on every run, so a failure comes back.
  std::mt19937 rng(20261220);  // NOLINT(cert-msc32-c,cert-msc51-cpp)
  std::uniform_int_distribution<int> any(-32768, 32767);
  std::uniform_int_distribution<int> apart(-width, width);
  std::vector<Range> ranges;
  ranges.reserve(count);
  while (ranges.size() < count) {
    const int a = any(rng);
    const int b = width >= 65535 ? any(rng) : a + apart(rng);
    if (b >= -32768 && b <= 32767) {
      ranges.emplace_back(static_cast<std::int16_t>(std::min(a, b)),
                          static_cast<std::int16_t>(std::max(a, b)));
    }
  }
  return ranges;
}

// Every narrow range, anywhere, against a look at each of its numbers (whose
// lengths the first test holds to plain walks): every width that windows
// answer and a few beyond, also where a range starts below 1.
TEST(CycleTable, EveryNarrowRangeIsAnsweredWithItsLargestLength) {
  constexpr int kWidest = CycleTable::kWindowSpan + 2;
  for (int low = -2; low <= CycleTable::kLargestStored; ++low) {
    std::int16_t expected = 1;
    for (int high = low; high <= std::min(low + kWidest, 32767); ++high) {
      expected = std::max(expected, table.length(std::max(high, 0)));
      ASSERT_EQ(table.largest_cycle_length(static_cast<std::int16_t>(low),
                                           static_cast<std::int16_t>(high)),
                expected)
          << low << " " << high;
    }
  }
}

TEST(CycleTable, EveryRangeIsAnsweredWithItsLargestLength) {
  constexpr int b = CycleTable::kBlockSize;
  for (const std::vector<Range>& ranges :
       {edge_ranges(), random_ranges(400, 65535), random_ranges(2000, 9 * b)}) {
    for (const auto& [low, high] : ranges) {
      ASSERT_EQ(table.largest_cycle_length(low, high), reference_answer(low, high))
          << low << " " << high;
    }
  }
}

}  // namespace
}  // namespace cyclemax
