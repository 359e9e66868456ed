// What one pair costs once it is read, and what token conversion costs.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string_view>

#include "queries/cycle_table.h"
#include "queries/query_loop.h"
#include "textio/text_input.h"

namespace cyclemax {
namespace {

CycleTable table;

void pair(benchmark::State& state, std::int16_t low, std::int16_t high) {
  for (auto _ : state) {
    table.clear();
    benchmark::DoNotOptimize(largest_cycle_length(table, low, high));
  }
  state.SetItemsProcessed(state.iterations());
}

// Ranges of a given width, low ends spread over the table, so no single
// lucky range decides the figure.
void width(benchmark::State& state) {
  const auto span = static_cast<std::int32_t>(state.range(0));
  std::int32_t low = 1;
  for (auto _ : state) {
    table.clear();
    const auto high = static_cast<std::int16_t>(low + span - 1);
    benchmark::DoNotOptimize(largest_cycle_length(table, static_cast<std::int16_t>(low), high));
    low = low + 7919 > 10001 - span ? 1 + (low + 7919) % 97 : low + 7919;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(width)->Arg(1)->Arg(10)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

BENCHMARK_CAPTURE(pair, one_to_10000, 1, 10000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(pair, one_to_32767, 1, 32767)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(pair, widest, -32768, 32767)->Unit(benchmark::kMicrosecond);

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
