// The wide engine's rate on big ranges against two loops written plainly,
// on one thread, each run in turn, with medians:
// - plain: each number walked to 1 a term at a time, odd t to 3t + 1 and
//   even t to t / 2, in unsigned 128-bit numbers;
// - kept: the same walk, ending where it falls below 2^20, whose lengths it
//   keeps.
// usage: wide_rates [RUNS]   (default 3)
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "wide_engine/wide_engine.h"

namespace {

__extension__ using Word = unsigned __int128;

std::uint32_t plain_length(std::uint64_t n) {
  Word term = n;
  std::uint32_t length = 1;
  while (term != 1) {
    term = (term & 1) != 0 ? 3 * term + 1 : term / 2;
    ++length;
  }
  return length;
}

constexpr std::uint64_t kKept = std::uint64_t{1} << 20;
std::array<std::uint16_t, kKept> kept;

std::uint32_t kept_length(std::uint64_t n) {
  Word term = n;
  std::uint32_t steps = 0;
  while (term >= kKept) {
    term = (term & 1) != 0 ? 3 * term + 1 : term / 2;
    ++steps;
  }
  return steps + kept[static_cast<std::size_t>(term)];
}

void keep_lengths() {
  kept[1] = 1;
  for (std::uint64_t n = 2; n < kKept; ++n) {
    kept[n] = static_cast<std::uint16_t>(plain_length(n));
  }
}

template <typename Length>
std::uint32_t loop_over(std::uint64_t low, std::uint64_t high, Length length) {
  std::uint32_t best = 1;
  for (std::uint64_t n = low; n <= high; ++n) {
    best = std::max(best, length(n));
  }
  return best;
}

cyclemax::WideEngine engine;

const cyclemax::WideEngine::Progress unwatched = {
    [](void* /*watcher*/, std::uint64_t /*done*/, std::uint64_t /*total*/) {}, nullptr};

double seconds_of(const auto& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

struct Range {
  const char* name;
  std::uint64_t low;
  std::uint64_t high;
  // How many of its numbers the two loops are timed on, from low on.
  std::uint64_t sampled;
};

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
  const double prepare = seconds_of([] {
    engine.prepare(1);
    keep_lengths();
  });
  std::printf("tables made in %.3f s; medians of %d runs, one thread, each in turn\n", prepare,
              runs);
  constexpr std::uint64_t kTop = (std::uint64_t{1} << 63) - 1;
  const Range ranges[] = {
      {"[1e12, 1e12 + 1e8]", 1000000000000, 1000000000000 + 100000000, 10000000},
      {"[1e12, 1e12 + 1e7]", 1000000000000, 1000000000000 + 10000000, 10000000},
      {"[1, 1e8]", 1, 100000000, 10000000},
      {"[2^63 - 1e7, 2^63 - 1]", kTop - 10000000, kTop, 1000000},
  };
  std::printf("%-24s %14s %14s %14s %8s %8s\n", "range", "engine /s", "plain /s", "kept /s",
              "x plain", "x kept");
  for (const Range& range : ranges) {
    std::vector<double> mine;
    std::vector<double> plain;
    std::vector<double> with_kept;
    std::uint32_t answers[3] = {};
    const std::uint64_t sample_top = range.low + range.sampled - 1;
    for (int run = 0; run < runs; ++run) {
      mine.push_back(seconds_of([&] {
        answers[0] = engine.largest_cycle_length(static_cast<std::int64_t>(range.low),
                                                 static_cast<std::int64_t>(range.high), unwatched);
      }));
      plain.push_back(
          seconds_of([&] { answers[1] = loop_over(range.low, sample_top, plain_length); }));
      with_kept.push_back(
          seconds_of([&] { answers[2] = loop_over(range.low, sample_top, kept_length); }));
    }
    if (range.sampled == range.high - range.low + 1 &&
        (answers[0] != answers[1] || answers[1] != answers[2])) {
      std::printf("%s: the answers differ: %u %u %u\n", range.name, answers[0], answers[1],
                  answers[2]);
      return 1;
    }
    const double numbers = static_cast<double>(range.high - range.low + 1);
    const double sampled = static_cast<double>(range.sampled);
    const double rate = numbers / median(mine);
    const double plain_rate = sampled / median(plain);
    const double kept_rate = sampled / median(with_kept);
    std::printf("%-24s %14.0f %14.0f %14.0f %8.1f %8.1f   (answer %u)\n", range.name, rate,
                plain_rate, kept_rate, rate / plain_rate, rate / kept_rate, answers[0]);
  }
}
