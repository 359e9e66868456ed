// Cycle lengths of any number from 1 to 2^63 - 1, computed at run time.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace cyclemax {

// The cycle length of a number is counted from it to 1, both included: 1 has
// 1, 2 has 2, 3 has 8. A path here is stepped a table's sixteen halvings at
// a time, and ends where it falls below a bound whose lengths are kept. The
// engine holds its tables, 2.5 MiB: it lives in static storage.
class WideEngine {
 public:
  // Lengths are kept for every number below this.
  static constexpr std::uint64_t kKeptBound = std::uint64_t{1} << 20;
  // The halvings one step of the table takes.
  static constexpr unsigned kJumpBits = 16;
  static_assert(kKeptBound >= std::uint64_t{1} << kJumpBits);

  // A range of at least this many numbers to look at is shared among the
  // threads; a shorter one takes less time than they take to wake.
  static constexpr std::uint64_t kSharedFrom = std::uint64_t{1} << 20;

  // Told, on the thread that asked, how far a long query has come: `done`
  // of the `total` numbers it looks at are done. A pointer to a function,
  // not a virtual one, so that the program needs no library for types.
  struct Progress {
    void (*advanced)(void* watcher, std::uint64_t done, std::uint64_t total);
    void* watcher;
  };

  // A number n = 3k + 2 is reached in two steps from (2n - 1) / 3, and one
  // n = 3k + 1 in three from (4n - 1) / 3; where that number is in the
  // range, its path is the longer, and n needs none of its own. In a range
  // of `least` to `top`, so are those n = 3k + 2 from the first of these on
  // (but 2 is not reached from 1, where a path ends), and those n = 3k + 1
  // up to the second.
  static constexpr std::uint64_t twos_from(std::uint64_t least) {
    return std::max<std::uint64_t>(least + (least + 2) / 2, 3);
  }
  static constexpr std::uint64_t ones_to(std::uint64_t top) {
    return top / 4 * 3 + (top % 4 * 3 + 1) / 4;
  }
  static constexpr bool reached_in_range(std::uint64_t n, std::uint64_t twos, std::uint64_t ones) {
    return (n >= twos && n % 3 == 2) || (n <= ones && n % 3 == 1);
  }

  // Makes the tables and starts the threads before the first length asked
  // for: `jobs` threads in all, the caller's included, or as many as the
  // CPUs the process may run on for 0. Later calls return at once.
  void prepare(unsigned jobs);

  // The cycle length of n, n >= 1.
  [[nodiscard]] std::uint32_t cycle_length(std::uint64_t n) const;
  // The largest cycle length of any number from low to high, both included,
  // low <= high; 1 when none of them is positive. 0 when the user
  // interrupted the run before it was found.
  [[nodiscard]] std::uint32_t largest_cycle_length(std::int64_t low, std::int64_t high,
                                                   Progress progress) const;

  // The length of x on the way, stepped in `Word`: a path that would pass
  // what `Word` holds goes on in wider numbers. Any unsigned word of 32 bits
  // or more gives the same lengths; narrower ones reach the wider numbers
  // sooner, which is how a test reaches them.
  template <typename Word>
  [[nodiscard]] std::uint32_t length_in(Word x) const;

 private:
  // What sixteen halvings of the path of n do to it, from n's low 16 bits
  // alone: n = a * 2^16 + b becomes a * 3^odd + reached, in 16 + odd steps,
  // where odd counts the halvings that follow a 3t + 1.
  struct Jump {
    std::uint32_t reached;
    std::uint32_t odd;
  };
  // The most `high` may be for high * 3^odd + reached to fit `Word`, for
  // each count of odd steps: reached is below 2^32.
  template <typename Word>
  static constexpr std::array<Word, kJumpBits + 1> limits_of();
  // The length of x >= 2^32 after a path left `Word`, stepped a term at a
  // time in wider numbers until it falls below the kept bound.
  [[nodiscard]] std::uint32_t length_beyond(const std::uint32_t* limbs, std::size_t count) const;

  // One range's work, shared: each thread takes the next block of 2^16
  // numbers until none is left.
  struct Query;
  static void work_on(void* shared, unsigned index);
  // The largest length from `from` to `to`, within one block of the range
  // `least` to `top`: a number whose path another of the range's outlasts
  // is left out.
  [[nodiscard]] std::uint32_t largest_in_block(std::uint64_t from, std::uint64_t to,
                                               std::uint64_t least, std::uint64_t top) const;

  bool prepared_ = false;
  unsigned threads_ = 1;
  // For each residue b of 2^16, how far below it lies the least residue
  // whose jump ends in the same place after the same steps, 0 for none:
  // from 2^16 on, a number there has the same length as the one that far
  // below it, which spares its own path where that one is in the range.
  std::array<std::uint16_t, std::size_t{1} << kJumpBits> same_as_below_{};
  std::array<std::uint16_t, kKeptBound> kept_{};
  std::array<Jump, std::size_t{1} << kJumpBits> jumps_{};
  std::array<std::uint64_t, kJumpBits + 1> powers_of_three_{};
};

template <typename Word>
constexpr std::array<Word, WideEngine::kJumpBits + 1> WideEngine::limits_of() {
  std::array<Word, kJumpBits + 1> limits{};
  const Word most = static_cast<Word>(~Word{0}) - Word{0xFFFFFFFF};
  Word power = 1;
  for (Word& limit : limits) {
    limit = most / power;
    power *= 3;
  }
  return limits;
}

template <typename Word>
std::uint32_t WideEngine::length_in(Word x) const {
  static_assert(sizeof(Word) >= sizeof(std::uint32_t));
  static constexpr auto kLimits = limits_of<Word>();
  std::uint32_t steps = 0;
  while (x >= kKeptBound) {
    const Jump jump = jumps_[static_cast<std::size_t>(x & 0xFFFF)];
    const Word high = x >> kJumpBits;
    if (high > kLimits[jump.odd]) [[unlikely]] {
      std::array<std::uint32_t, sizeof(Word) / 4> limbs{};
      for (std::uint32_t& limb : limbs) {
        limb = static_cast<std::uint32_t>(x);
        if constexpr (sizeof(Word) > 4) {
          x >>= 32;
        }
      }
      return steps + length_beyond(limbs.data(), limbs.size());
    }
    x = high * static_cast<Word>(powers_of_three_[jump.odd]) + Word{jump.reached};
    steps += kJumpBits + jump.odd;
  }
  return steps + kept_[static_cast<std::size_t>(x)];
}

}  // namespace cyclemax
