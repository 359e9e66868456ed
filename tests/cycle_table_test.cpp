#include "queries/cycle_table.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "reference.h"

namespace cyclemax {
namespace {

using testing::reference_cycle_length;

class CycleTableTest : public ::testing::Test {
 protected:
  void SetUp() override { table.clear(); }

  std::vector<std::uint64_t> path() const {
    std::vector<std::uint64_t> terms;
    for (std::int32_t k = 1; k <= table.path_length(); ++k) {
      terms.push_back(table.path_term(k));
    }
    return terms;
  }

  std::vector<int> entries(const std::vector<int>& numbers) const {
    std::vector<int> found;
    found.reserve(numbers.size());
    for (const int v : numbers) {
      found.push_back(table.entry(v));
    }
    return found;
  }

  std::vector<int> all_entries() const {
    std::vector<int> found;
    found.reserve(CycleTable::kEntries);
    for (int v = 1; v <= CycleTable::kEntries; ++v) {
      found.push_back(table.entry(v));
    }
    return found;
  }

  static inline CycleTable table;
};

const std::vector<int> kWalkOf22 = {22, 11, 34, 17, 52, 26, 13, 40, 20, 10, 5, 16, 8, 4, 2, 1};

TEST_F(CycleTableTest, WalkOfOne) {
  table.walk(1);
  EXPECT_EQ(path(), std::vector<std::uint64_t>{1});
  EXPECT_EQ(table.entry(1), 1);
  EXPECT_EQ(table.refresh_max(1), 1);
}

TEST_F(CycleTableTest, WalksBackfillFromOneAndFromAKnownTerm) {
  table.walk(22);
  EXPECT_EQ(path(), std::vector<std::uint64_t>(kWalkOf22.begin(), kWalkOf22.end()));
  EXPECT_EQ(entries(kWalkOf22),
            (std::vector<int>{16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}));

  table.walk(21);
  EXPECT_EQ(path(), (std::vector<std::uint64_t>{21, 64, 32, 16}));
  EXPECT_EQ(entries({32, 64, 21, 16}), (std::vector<int>{6, 7, 8, 5}));
  EXPECT_EQ(table.refresh_max(1), 16);
}

TEST_F(CycleTableTest, KnownStartWritesNothingButOneAlwaysDoes) {
  table.walk(22);
  const std::vector<int> before = all_entries();
  table.walk(16);
  EXPECT_EQ(path(), std::vector<std::uint64_t>{16});
  EXPECT_EQ(all_entries(), before);
  table.walk(1);
  EXPECT_EQ(all_entries(), before);
  EXPECT_EQ(table.entry(1), 1);
}

TEST_F(CycleTableTest, RefreshMaxNeverLowers) {
  EXPECT_EQ(table.refresh_max(1), 1);
  table.walk(27);
  EXPECT_EQ(table.entry(27), 112);
  EXPECT_EQ(table.refresh_max(1), 112);
  EXPECT_EQ(table.refresh_max(200), 200);
}

TEST_F(CycleTableTest, StartsBelowOneLearnNothing) {
  for (const std::int16_t n : std::array<std::int16_t, 4>{0, -1, -5, -32768}) {
    table.walk(n);
    EXPECT_EQ(path(), std::vector<std::uint64_t>{static_cast<std::uint64_t>(n)}) << n;
    EXPECT_EQ(table.refresh_max(1), 1) << n;
  }
  EXPECT_EQ(all_entries(), std::vector<int>(CycleTable::kEntries, 0));
}

TEST_F(CycleTableTest, WalksBeyondTheTableAreExact) {
  // 255 is the first start whose walk climbs above 10000.
  table.walk(255);
  EXPECT_EQ(table.entry(255), reference_cycle_length(255));
  table.clear();
  // Above the table there is no entry, but the length still counts.
  table.walk(26623);
  EXPECT_EQ(table.refresh_max(1), 308);
  table.walk(32767);
  EXPECT_EQ(table.refresh_max(1), 308);
}

TEST_F(CycleTableTest, EveryEntryExactAfterARangeAndZeroAfterClear) {
  std::int16_t max = 1;
  for (std::int32_t n = 32767; n >= 1; --n) {
    table.walk(static_cast<std::int16_t>(n));
    max = table.refresh_max(max);
  }
  EXPECT_EQ(max, 308);
  for (int v = 1; v <= CycleTable::kEntries; ++v) {
    ASSERT_EQ(table.entry(v), reference_cycle_length(static_cast<std::uint64_t>(v))) << v;
  }
  table.clear();
  EXPECT_EQ(all_entries(), std::vector<int>(CycleTable::kEntries, 0));
  EXPECT_EQ(table.refresh_max(1), 1);
}

}  // namespace
}  // namespace cyclemax
