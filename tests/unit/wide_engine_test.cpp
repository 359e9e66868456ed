#include "wide_engine/wide_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

#include "cycle_table/cycle_table.h"

namespace cyclemax {
namespace {

// A plain walk, a term at a time, in decimal digits of any length: slow and
// obvious, and sharing nothing with the engine.
std::uint32_t plain_length(std::uint64_t n) {
  std::vector<std::uint8_t> digits;  // lowest first
  for (; n > 0; n /= 10) {
    digits.push_back(static_cast<std::uint8_t>(n % 10));
  }
  std::uint32_t length = 1;
  while (digits.size() > 1 || digits[0] != 1) {
    if (digits[0] % 2 == 0) {
      unsigned carry = 0;
      for (auto at = digits.rbegin(); at != digits.rend(); ++at) {
        const unsigned value = carry * 10 + *at;
        *at = static_cast<std::uint8_t>(value / 2);
        carry = value % 2;
      }
      if (digits.back() == 0) {
        digits.pop_back();
      }
    } else {
      unsigned carry = 1;
      for (std::uint8_t& digit : digits) {
        const unsigned value = digit * 3U + carry;
        digit = static_cast<std::uint8_t>(value % 10);
        carry = value / 10;
      }
      for (; carry > 0; carry /= 10) {
        digits.push_back(static_cast<std::uint8_t>(carry % 10));
      }
    }
    ++length;
  }
  return length;
}

std::uint32_t plain_answer(std::int64_t low, std::int64_t high) {
  std::uint32_t best = 1;
  for (std::int64_t n = std::max<std::int64_t>(low, 1); n <= high && n >= 1; ++n) {
    best = std::max(best, plain_length(static_cast<std::uint64_t>(n)));
    if (n == INT64_MAX) {
      break;
    }
  }
  return best;
}

// Tells nothing: these queries are short.
const WideEngine::Progress unwatched = {
    [](void* /*watcher*/, std::uint64_t /*done*/, std::uint64_t /*total*/) {}, nullptr};

// On the calling thread alone.
WideEngine& engine() {
  static WideEngine prepared;
  prepared.prepare(1);
  return prepared;
}

std::uint32_t largest(std::int64_t low, std::int64_t high) {
  return engine().largest_cycle_length(low, high, unwatched);
}

TEST(WideEngine, EveryNumberOfTheTableHasItsLength) {
  for (std::int32_t n = 1; n <= CycleTable::kLargestStored; ++n) {
    ASSERT_EQ(engine().cycle_length(static_cast<std::uint64_t>(n)),
              static_cast<std::uint32_t>(kCycleTable.length(n)))
        << n;
  }
}

// Each side of the kept bound, of a table step, of 32 and 64 bits, and a
// spread of numbers of every size.
TEST(WideEngine, LengthsAreThoseOfAPlainWalk) {
  std::vector<std::uint64_t> numbers;
  for (const std::uint64_t edge :
       {WideEngine::kKeptBound, std::uint64_t{1} << 16, std::uint64_t{1} << 32,
        std::uint64_t{1} << 62, std::uint64_t{INT64_MAX}}) {
    numbers.insert(numbers.end(), {edge - 2, edge - 1, edge, edge + 1});
  }
  // A fixed sequence, so that a failure shows again.
  std::mt19937_64 random(2027);  // NOLINT(cert-msc32-c,cert-msc51-cpp)
  for (int i = 0; i < 3000; ++i) {
    numbers.push_back((random() >> (i % 63)) | 1U);
    numbers.push_back(random() >> 1);
  }
  for (const std::uint64_t n : numbers) {
    if (n >= 1 && n <= INT64_MAX) {
      ASSERT_EQ(engine().cycle_length(n), plain_length(n)) << n;
    }
  }
}

// Paths stepped in 32 bits pass them often: the wider numbers take over,
// with the same lengths.
TEST(WideEngine, PathsPastTheWordGoOnInWiderNumbers) {
  std::vector<std::uint32_t> numbers = {159487, 77671, 113383, 1 << 20, UINT32_MAX};
  std::mt19937 random(7);  // NOLINT(cert-msc32-c,cert-msc51-cpp)
  for (int i = 0; i < 3000; ++i) {
    numbers.push_back(random() | (1U << 20));
  }
  for (const std::uint32_t n : numbers) {
    ASSERT_EQ(engine().length_in<std::uint32_t>(n), plain_length(n)) << n;
  }
  // 159487 rises past 2^34 on its way.
  EXPECT_EQ(engine().length_in<std::uint32_t>(159487), 184U);
  // In 64 bits, paths from near 2^60 are stepped in the word, then pass it
  // and go on in wider numbers: both sides of the bound of each step.
  std::mt19937_64 wide(11);  // NOLINT(cert-msc32-c,cert-msc51-cpp)
  for (int i = 0; i < 2000; ++i) {
    const std::uint64_t n = (wide() >> (1 + i % 8)) | 1U;
    ASSERT_EQ(engine().length_in<std::uint64_t>(n), plain_length(n)) << n;
  }
}

// The ranges' shortcuts (the upper half alone, numbers whose paths join a
// smaller one's left out) against a look at every number of the range.
TEST(WideEngine, RangesGiveTheLargestOfTheirNumbersLengths) {
  std::mt19937_64 random(5);  // NOLINT(cert-msc32-c,cert-msc51-cpp)
  for (int i = 0; i < 2000; ++i) {
    const auto low = static_cast<std::int64_t>(random() >> (1 + i % 62));
    const auto high =
        std::min<std::int64_t>(INT64_MAX - 1, low + static_cast<std::int64_t>(random() % 300));
    std::uint32_t longest = 1;
    for (std::int64_t n = std::max<std::int64_t>(low, 1); n <= high; ++n) {
      longest = std::max(longest, engine().cycle_length(static_cast<std::uint64_t>(n)));
    }
    ASSERT_EQ(largest(low, high), longest) << low << " " << high;
  }
}

// Left out of a range are exactly the numbers another of it reaches in
// two or three steps, from a number other than 1: each n of every range
// below 400 against a look for that number, and the bounds near 2^63.
TEST(WideEngine, NumbersReachedFromAnotherOfTheRangeAreThoseLeftOut) {
  const auto reached = [](std::uint64_t n, std::uint64_t least, std::uint64_t top) {
    for (const std::uint64_t times : {2U, 4U}) {
      // p goes to 3p + 1 = times * n, then halves to n.
      if ((times * n - 1) % 3 == 0) {
        const std::uint64_t p = (times * n - 1) / 3;
        if (p % 2 == 1 && p > 1 && p >= least && p <= top) {
          return true;
        }
      }
    }
    return false;
  };
  for (std::uint64_t top = 1; top < 400; ++top) {
    for (std::uint64_t least = 1; least <= top; ++least) {
      const std::uint64_t twos = WideEngine::twos_from(least);
      const std::uint64_t ones = WideEngine::ones_to(top);
      for (std::uint64_t n = least; n <= top; ++n) {
        // 1 aside: it is the longest of the only range it leaves itself out of.
        if (n > 1) {
          ASSERT_EQ(WideEngine::reached_in_range(n, twos, ones), reached(n, least, top))
              << n << " in " << least << " to " << top;
        }
      }
    }
  }
  // Near 2^63 the bounds take no product that passes 64 bits: checked in
  // 128 where the compiler has them.
#if defined(__SIZEOF_INT128__)
  __extension__ using Wide = unsigned __int128;
  const std::uint64_t top = INT64_MAX;
  const std::uint64_t ones = WideEngine::ones_to(top);
  EXPECT_LE(Wide{ones} * 4 - 1, Wide{top} * 3);
  EXPECT_GT(Wide{ones + 1} * 4 - 1, Wide{top} * 3);
  const std::uint64_t twos = WideEngine::twos_from(top);
  EXPECT_GE(Wide{twos} * 2 - 1, Wide{top} * 3);
  EXPECT_LT(Wide{twos - 1} * 2 - 1, Wide{top} * 3);
#endif
}

// A number another of the range reaches in two or three steps is left out
// only where that one is in the range: every range ending below 600, and
// ranges ending anywhere below 2^15, against the table's lengths.
TEST(WideEngine, RangesOfSmallNumbersGiveTheTablesAnswer) {
  const auto longest_of = [](std::int64_t low, std::int64_t high) {
    std::uint32_t longest = 1;
    for (std::int64_t n = std::max<std::int64_t>(low, 1); n <= high; ++n) {
      longest = std::max(
          longest, static_cast<std::uint32_t>(kCycleTable.length(static_cast<std::int32_t>(n))));
    }
    return longest;
  };
  for (std::int64_t high = 1; high < 600; ++high) {
    for (std::int64_t low = 1; low <= high; ++low) {
      ASSERT_EQ(largest(low, high), longest_of(low, high)) << low << " " << high;
    }
  }
  std::mt19937 random(3);  // NOLINT(cert-msc32-c,cert-msc51-cpp)
  for (int i = 0; i < 3000; ++i) {
    const std::int64_t high = 1 + static_cast<std::int64_t>(random() % CycleTable::kLargestStored);
    const std::int64_t low = 1 + static_cast<std::int64_t>(random() % high);
    ASSERT_EQ(largest(low, high), longest_of(low, high)) << low << " " << high;
  }
}

TEST(WideEngine, RangesGiveTheirLargestLength) {
  const std::int64_t top = INT64_MAX;
  const struct {
    std::int64_t low;
    std::int64_t high;
  } ranges[] = {
      {1, 1},
      {1, 2},
      {-5, -1},
      {INT64_MIN, 0},
      {-3, 3},
      {1, 10000},
      {837799, 837799},
      {900, 1000},
      {(1 << 20) - 600, (1 << 20) + 600},
      {(std::int64_t{1} << 32) - 500, (std::int64_t{1} << 32) + 500},
      {top - 1000, top},
      {top, top},
      {1000000000000, 1000000000000 + 2000},
      // The longest just past where n = 3k + 1 is left out for the number
      // that reaches it, which lies past the range; and one such number
      // below where those n = 3k + 2 are left out.
      {862, 1160},
      {10340, 16816},
  };
  for (const auto& range : ranges) {
    EXPECT_EQ(largest(range.low, range.high), plain_answer(range.low, range.high))
        << range.low << " " << range.high;
  }
  EXPECT_EQ(largest(1, 1000000), 525U);
}

// A number whose path joins a smaller one's is left out only where that
// one is in the range: ranges that begin anywhere in a block of 2^16.
TEST(WideEngine, RangesBeginningAnywhereGiveTheirLargestLength) {
  std::mt19937_64 random(42);  // NOLINT(cert-msc32-c,cert-msc51-cpp)
  for (int i = 0; i < 60; ++i) {
    const auto low = static_cast<std::int64_t>(random() >> (1 + i % 40));
    // A range of one or two numbers, whose partners lie below it, and wider.
    const auto high = low + static_cast<std::int64_t>(i < 20 ? i % 2 : random() % 60);
    EXPECT_EQ(largest(low, high), plain_answer(low, high)) << low << " " << high;
  }
}

// What a query tells of its progress, as it tells it.
class Watched {
 public:
  [[nodiscard]] WideEngine::Progress watching() {
    return {[](void* self, std::uint64_t done, std::uint64_t total) {
              static_cast<Watched*>(self)->advanced(done, total);
            },
            this};
  }
  [[nodiscard]] std::uint64_t total() const { return total_; }
  [[nodiscard]] std::uint64_t last() const { return last_; }

 private:
  void advanced(std::uint64_t done, std::uint64_t total) {
    // Told on the thread that asked, and only there.
    EXPECT_EQ(std::this_thread::get_id(), asker_);
    EXPECT_GT(done, last_);
    EXPECT_LE(done, total);
    last_ = done;
    total_ = total;
  }
  std::thread::id asker_ = std::this_thread::get_id();
  std::uint64_t last_ = 0;
  std::uint64_t total_ = 0;
};

// Shared among threads, a range gives what one thread finds: ranges that
// begin and end at awkward places in the blocks the threads take, fewer
// blocks than threads, and a block each.
TEST(WideEngine, RangesSharedAmongThreadsGiveWhatOneFinds) {
  static WideEngine shared;
  shared.prepare(5);
  const std::int64_t block = std::int64_t{1} << 16;
  const std::int64_t far = std::int64_t{1} << 40;
  const std::int64_t wide = 2 * static_cast<std::int64_t>(WideEngine::kSharedFrom);
  const struct {
    std::int64_t low;
    std::int64_t high;
  } ranges[] = {
      {1, wide},
      {far + 12345, far + 12345 + wide + 7},
      {far - 1, far + wide + block},
      {far + block - 1, far + 3 * wide + 1},
      {INT64_MAX - wide - 3, INT64_MAX},
  };
  for (const auto& range : ranges) {
    Watched watched;
    EXPECT_EQ(shared.largest_cycle_length(range.low, range.high, watched.watching()),
              largest(range.low, range.high))
        << range.low << " " << range.high;
    // The numbers looked at: those of the range in its upper half.
    EXPECT_EQ(watched.total(),
              static_cast<std::uint64_t>(range.high - std::max(range.low, range.high / 2 + 1) + 1));
    // On one thread, the last block told is the last of all.
    Watched alone;
    EXPECT_EQ(engine().largest_cycle_length(range.low, range.high, alone.watching()),
              largest(range.low, range.high));
    EXPECT_EQ(alone.last(), alone.total());
  }
}

}  // namespace
}  // namespace cyclemax
