// What a range costs once its pair is read, and what a token's conversion
// costs.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string_view>
#include <utility>
#include <vector>

#include "cycle_table/cycle_table.h"
#include "streams/numbers.h"

namespace cyclemax {
namespace {

using Range = std::pair<std::int16_t, std::int16_t>;

// Ranges with both ends drawn from low..high, or of width at most `width`.
std::vector<Range> ranges(int low, int high, int width) {
  // Every run times the same ranges.
  std::mt19937 rng(5);  // NOLINT(cert-msc32-c,cert-msc51-cpp)
  std::uniform_int_distribution<int> end(low, high);
  std::uniform_int_distribution<int> extra(0, width);
  std::vector<Range> drawn;
  for (int i = 0; i < 4096; ++i) {
    int a = end(rng);
    // Width 0 draws both ends on their own. Otherwise b lies 0 to width above a, so width 9 gives
    // ranges of 1 to 10 numbers.
    int b = width > 0 ? a + extra(rng) : end(rng);
    // A range that starts near the top is cut there: with high 10000, a = 9995 plus 9 gives 10004,
    // which becomes 10000. This also keeps b within 16 bits for the casts below.
    if (b > high) {
      b = high;
    }
    // Only two independent draws can come out reversed; of_width relies on the smaller one
    // standing first.
    if (b < a) {
      std::swap(a, b);
    }
    drawn.emplace_back(static_cast<std::int16_t>(a), static_cast<std::int16_t>(b));
  }
  return drawn;
}

// Ranges of exactly `width` numbers, spread over 1..10000.
std::vector<Range> of_width(int width) {
  std::vector<Range> drawn;
  // Only the lower end is used. It is at most 10001 - width, so the last number never passes
  // 10000: width 1000 starts at 9001 at the latest.
  for (const auto& [low, high] : ranges(1, 10001 - width, 0)) {
    drawn.emplace_back(low, static_cast<std::int16_t>(low + width - 1));
  }
  return drawn;
}

void range(benchmark::State& state, const std::vector<Range>& asked) {
  std::size_t next = 0;
  for (auto _ : state) {
    const auto& [from, to] = asked[next];
    // Without this the compiler could drop the look-up, as nothing else uses its answer.
    benchmark::DoNotOptimize(kCycleTable.largest_cycle_length(from, to));
    // Wraps round at the end of the list; a list of one pair asks for that pair every time.
    next = (next + 1) % asked.size();
  }
  // An item is one range, however many numbers it spans, so rates compare directly between narrow
  // and wide ranges.
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(range, narrow, ranges(1, 10000, 9));
BENCHMARK_CAPTURE(range, random_10000, ranges(1, 10000, 0));
BENCHMARK_CAPTURE(range, random_32767, ranges(1, 32767, 0));
BENCHMARK_CAPTURE(range, one_to_10000, std::vector<Range>{{1, 10000}});
BENCHMARK_CAPTURE(range, widest, std::vector<Range>{{-32768, 32767}});
BENCHMARK_CAPTURE(range, width_1, of_width(1));
BENCHMARK_CAPTURE(range, width_10, of_width(10));
BENCHMARK_CAPTURE(range, width_100, of_width(100));
BENCHMARK_CAPTURE(range, width_1000, of_width(1000));

void convert(benchmark::State& state) {
  // Mixes plain and signed decimals, the prefixes $, % and &, the lowest 32-bit value and a token
  // with letters after its digits, so the time is an average over unlike tokens.
  constexpr std::string_view kTokens[] = {"1",    "10",    "100",   "200",         "9999",
                                          "-5",   "32767", "65535", "-2147483648", "$1F",
                                          "%101", "&17",   "+7",    "12abc"};
  std::int64_t bytes = 0;
  for (auto _ : state) {
    for (const std::string_view token : kTokens) {
      benchmark::DoNotOptimize(convert_integer(token));
      bytes += static_cast<std::int64_t>(token.size());
    }
  }
  // One iteration converts the whole list, so each counts as 14 items.
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(std::size(kTokens)));
  state.SetBytesProcessed(bytes);
}
BENCHMARK(convert);

}  // namespace
}  // namespace cyclemax

BENCHMARK_MAIN();
