#include "queries/cycle_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "reference.h"

namespace cyclemax {
namespace {

using testing::reference_answer;
using testing::reference_cycle_length;

using Range = std::pair<std::int16_t, std::int16_t>;

// Each test starts from a table that has learned nothing.
class CycleTableTest : public ::testing::Test {
 protected:
  std::vector<std::uint64_t> path() const {
    std::vector<std::uint64_t> terms;
    for (std::int32_t k = 1; k <= table->path_length(); ++k) {
      terms.push_back(table->path_term(k));
    }
    return terms;
  }

  std::vector<int> entries(const std::vector<int>& numbers) const {
    std::vector<int> found;
    found.reserve(numbers.size());
    for (const int v : numbers) {
      found.push_back(table->entry(v));
    }
    return found;
  }

  std::vector<int> all_entries() const {
    std::vector<int> found;
    for (int v = 0; v <= CycleTable::kLargestStored; ++v) {
      found.push_back(table->entry(v));
    }
    return found;
  }

  int known_count() const {
    const std::vector<int> all = all_entries();
    return static_cast<int>(std::count_if(all.begin(), all.end(), [](int e) { return e != 0; }));
  }

  std::unique_ptr<CycleTable> table = std::make_unique<CycleTable>();
};

const std::vector<int> kWalkOf22 = {22, 11, 34, 17, 52, 26, 13, 40, 20, 10, 5, 16, 8, 4, 2, 1};

TEST_F(CycleTableTest, WalkOfOne) {
  table->walk(1);
  EXPECT_EQ(path(), std::vector<std::uint64_t>{1});
  EXPECT_EQ(table->entry(1), 1);
}

TEST_F(CycleTableTest, WalksBackfillFromOneAndFromAKnownTerm) {
  table->walk(22);
  EXPECT_EQ(path(), std::vector<std::uint64_t>(kWalkOf22.begin(), kWalkOf22.end()));
  EXPECT_EQ(entries(kWalkOf22),
            (std::vector<int>{16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}));

  table->walk(21);
  EXPECT_EQ(path(), (std::vector<std::uint64_t>{21, 64, 32, 16}));
  EXPECT_EQ(entries({32, 64, 21, 16}), (std::vector<int>{6, 7, 8, 5}));
}

TEST_F(CycleTableTest, KnownStartWritesNothing) {
  table->walk(22);
  const std::vector<int> before = all_entries();
  for (const std::int16_t n : std::array<std::int16_t, 3>{16, 1, 22}) {
    table->walk(n);
    EXPECT_EQ(path(), std::vector<std::uint64_t>{static_cast<std::uint64_t>(n)}) << n;
    EXPECT_EQ(all_entries(), before) << n;
  }
}

TEST_F(CycleTableTest, StartsBelowOneLearnNothing) {
  const std::vector<int> before = all_entries();
  for (const std::int16_t n : std::array<std::int16_t, 4>{0, -1, -5, -32768}) {
    table->walk(n);
    EXPECT_EQ(path(), std::vector<std::uint64_t>{static_cast<std::uint64_t>(n)}) << n;
  }
  EXPECT_EQ(all_entries(), before);
}

TEST_F(CycleTableTest, WalksBeyondTheStoredNumbersAreExact) {
  // The longest walk of all, met first so that it records every term.
  table->walk(26623);
  EXPECT_EQ(table->path_length(), 308);
  EXPECT_EQ(table->entry(26623), 308);
  // 255 is the first start whose walk climbs above 10000.
  for (const std::int16_t n : std::array<std::int16_t, 2>{255, 32767}) {
    table->walk(n);
    EXPECT_EQ(table->entry(n), reference_cycle_length(static_cast<std::uint64_t>(n))) << n;
  }
}

// A pair learns the blocks its range needs and what their walks meet, no
// more, and what it learned is still exact after every later pair.
TEST_F(CycleTableTest, LearnsOnlyWhatARangeNeedsAndKeepsIt) {
  EXPECT_EQ(table->largest_cycle_length(-32768, 0), 1);
  EXPECT_EQ(table->largest_cycle_length(-5, -1), 1);
  EXPECT_EQ(known_count(), 0);

  EXPECT_EQ(table->largest_cycle_length(1, 1), 1);
  const int after_one = known_count();
  EXPECT_LT(after_one, 1000);

  EXPECT_EQ(table->largest_cycle_length(1000, 1100), reference_answer(1000, 1100));
  EXPECT_GT(known_count(), after_one);
  EXPECT_LT(known_count(), 4000);
  EXPECT_EQ(table->entry(32767), 0);
  EXPECT_EQ(table->entry(20000), 0);

  EXPECT_EQ(table->largest_cycle_length(-32768, 32767), 308);
  for (int v = 1; v <= CycleTable::kLargestStored; ++v) {
    ASSERT_EQ(table->entry(v), reference_cycle_length(static_cast<std::uint64_t>(v))) << v;
  }
  EXPECT_EQ(table->entry(0), 0);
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

void expect_answers(CycleTable& table, const std::vector<Range>& ranges, const char* order) {
  for (const auto& [low, high] : ranges) {
    ASSERT_EQ(table.largest_cycle_length(low, high), reference_answer(low, high))
        << order << ": " << low << " " << high;
  }
}

// Maxima learned for one range are taken up by the ranges after it, so the
// same ranges are asked on a fresh table forwards, on another backwards,
// and again on a table that has learned them all.
TEST(CycleTableRanges, EveryAnswerIsTheLargestLengthWhateverCameBefore) {
  constexpr int b = CycleTable::kBlockSize;
  for (const std::vector<Range>& ranges :
       {edge_ranges(), random_ranges(400, 65535), random_ranges(2000, 9 * b)}) {
    auto forwards = std::make_unique<CycleTable>();
    expect_answers(*forwards, ranges, "forwards");
    std::vector<Range> reversed(ranges.rbegin(), ranges.rend());
    auto backwards = std::make_unique<CycleTable>();
    expect_answers(*backwards, reversed, "backwards");
    expect_answers(*forwards, ranges, "again");
  }
}

}  // namespace
}  // namespace cyclemax
