// What a range costs once its pair is read, the first time (nothing learned
// yet) and on a table that has learned everything; and what token
// conversion costs.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string_view>
#include <utility>
#include <vector>

#include "queries/cycle_table.h"
#include "textio/text_input.h"

namespace cyclemax {
namespace {

using Range = std::pair<std::int16_t, std::int16_t>;

// The table starts empty every time, in memory already paged in: the cost
// of fresh pages shows in a whole run's figures instead.
void first_pair(benchmark::State& state, std::int16_t low, std::int16_t high) {
  auto table = std::make_unique<CycleTable>();
  for (auto _ : state) {
    state.PauseTiming();
    *table = CycleTable{};
    state.ResumeTiming();
    benchmark::DoNotOptimize(table->largest_cycle_length(low, high));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(first_pair, one_one, 1, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(first_pair, one_to_10000, 1, 10000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(first_pair, one_to_32767, 1, 32767)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(first_pair, widest, -32768, 32767)->Unit(benchmark::kMicrosecond);

// Ranges with both ends drawn from low..high, or of width at most `width`.
std::vector<Range> ranges(int low, int high, int width) {
  // Every run times the same ranges.
  std::mt19937 rng(5);  // NOLINT(cert-msc32-c,cert-msc51-cpp)
  std::uniform_int_distribution<int> end(low, high);
  std::uniform_int_distribution<int> extra(0, width);
  std::vector<Range> drawn;
  for (int i = 0; i < 4096; ++i) {
    int a = end(rng);
    int b = width > 0 ? a + extra(rng) : end(rng);
    if (b > high) {
      b = high;
    }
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
  for (const auto& [low, high] : ranges(1, 10001 - width, 0)) {
    drawn.emplace_back(low, static_cast<std::int16_t>(low + width - 1));
  }
  return drawn;
}

void learned(benchmark::State& state, const std::vector<Range>& asked) {
  auto table = std::make_unique<CycleTable>();
  (void)table->largest_cycle_length(-32768, 32767);
  std::size_t next = 0;
  for (auto _ : state) {
    const auto& [from, to] = asked[next];
    benchmark::DoNotOptimize(table->largest_cycle_length(from, to));
    next = (next + 1) % asked.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(learned, narrow, ranges(1, 10000, 9));
BENCHMARK_CAPTURE(learned, random_10000, ranges(1, 10000, 0));
BENCHMARK_CAPTURE(learned, random_32767, ranges(1, 32767, 0));
BENCHMARK_CAPTURE(learned, one_to_10000, std::vector<Range>{{1, 10000}});
BENCHMARK_CAPTURE(learned, width_1, of_width(1));
BENCHMARK_CAPTURE(learned, width_10, of_width(10));
BENCHMARK_CAPTURE(learned, width_100, of_width(100));
BENCHMARK_CAPTURE(learned, width_1000, of_width(1000));

void convert(benchmark::State& state) {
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
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(std::size(kTokens)));
  state.SetBytesProcessed(bytes);
}
BENCHMARK(convert);

}  // namespace
}  // namespace cyclemax

BENCHMARK_MAIN();
