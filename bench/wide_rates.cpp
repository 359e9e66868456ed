// The wide engine's rate on big ranges against two loops written plainly,
// each run in turn, with medians:
// - plain: each number walked to 1 a term at a time, odd t to 3t + 1 and
//   even t to t / 2, in unsigned 128-bit numbers, one thread;
// - kept: the same walk, ending where it falls below 2^20, whose lengths it
//   keeps.
// The one-thread figures run pinned to the first CPU the process may use;
// then the engine runs on N threads pinned to N CPUs, against its rate on
// one, with the machine's load beside it.
// usage: wide_rates [RUNS [N]]   (default 3, and every CPU the process may use)
#include <sched.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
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
cyclemax::WideEngine shared;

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

// The calling thread, and the threads it starts from here on, run on the
// first `count` CPUs the process may use.
bool pin_to(const cpu_set_t& allowed, int count) {
  cpu_set_t chosen;
  CPU_ZERO(&chosen);
  for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < count; ++cpu) {
    if (CPU_ISSET(cpu, &allowed)) {
      CPU_SET(cpu, &chosen);
      ++taken;
    }
  }
  return sched_setaffinity(0, sizeof chosen, &chosen) == 0;
}

std::string load_average() {
  std::FILE* file = std::fopen("/proc/loadavg", "r");
  char text[64] = "unknown";
  if (file != nullptr) {
    if (std::fgets(text, sizeof text, file) == nullptr) {
      text[0] = '\0';
    }
    std::fclose(file);
  }
  std::string load(text);
  return load.substr(0, load.find(' ', load.find(' ', load.find(' ') + 1) + 1));
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) {
    std::perror("sched_getaffinity");
    return 1;
  }
  const int cpus = argc > 2 ? std::atoi(argv[2]) : CPU_COUNT(&allowed);
  // The threads of the shared engine start pinned to N CPUs; the one-thread
  // figures pin the caller to one.
  const double prepare = seconds_of([] {
    engine.prepare(1);
    keep_lengths();
  });
  if (!pin_to(allowed, cpus)) {
    std::perror("sched_setaffinity");
    return 1;
  }
  shared.prepare(static_cast<unsigned>(cpus));
  if (!pin_to(allowed, 1)) {
    std::perror("sched_setaffinity");
    return 1;
  }
  std::printf("tables made in %.3f s; medians of %d runs, each in turn; load %s\n", prepare, runs,
              load_average().c_str());
  constexpr std::uint64_t kTop = (std::uint64_t{1} << 63) - 1;
  constexpr std::uint64_t kFar = 1000000000000;
  const Range ranges[] = {
      {"[1e12, 1e12 + 1e9]", kFar, kFar + 1000000000, 10000000},
      {"[1e12, 1e12 + 1e7] +", kFar, kFar + 10000000, 10000000},
      {"[1, 1e8]", 1, 100000000, 10000000},
      {"[2^63 - 1e8, 2^63 - 1]", kTop - 100000000, kTop, 1000000},
  };
  std::printf("one thread (+: a fresh engine each run, its tables made in the time)\n");
  std::printf("%-24s %14s %14s %14s %8s %8s\n", "range", "engine /s", "plain /s", "kept /s",
              "x plain", "x kept");
  double far_rate = 0;
  for (const Range& range : ranges) {
    const bool fresh = std::string(range.name).ends_with("+");
    std::vector<double> mine;
    std::vector<double> plain;
    std::vector<double> with_kept;
    std::uint32_t answers[3] = {};
    const std::uint64_t sample_top = range.low + range.sampled - 1;
    for (int run = 0; run < runs; ++run) {
      mine.push_back(seconds_of([&] {
        std::unique_ptr<cyclemax::WideEngine> made;
        cyclemax::WideEngine* used = &engine;
        if (fresh) {
          made = std::make_unique<cyclemax::WideEngine>();
          made->prepare(1);
          used = made.get();
        }
        answers[0] = used->largest_cycle_length(static_cast<std::int64_t>(range.low),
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
    if (range.low == kFar && !fresh) {
      far_rate = rate;
    }
    std::printf("%-24s %14.0f %14.0f %14.0f %8.1f %8.1f   (answer %u)\n", range.name, rate,
                plain_rate, kept_rate, rate / plain_rate, rate / kept_rate, answers[0]);
  }
  // On N threads, each CPU's share of a range ten times as wide.
  if (!pin_to(allowed, cpus)) {
    std::perror("sched_setaffinity");
    return 1;
  }
  const Range wide = {"[1e12, 1e12 + 1e10]", kFar, kFar + 10000000000, 0};
  std::vector<double> times;
  std::uint32_t answer = 0;
  for (int run = 0; run < runs; ++run) {
    times.push_back(seconds_of([&] {
      answer = shared.largest_cycle_length(static_cast<std::int64_t>(wide.low),
                                           static_cast<std::int64_t>(wide.high), unwatched);
    }));
  }
  const double rate = static_cast<double>(wide.high - wide.low + 1) / median(times);
  std::printf(
      "%d threads on %d CPUs: %s %.0f /s, %.2f times one thread's rate on [1e12, 1e12 + "
      "1e9] (goal %.1f); load %s   (answer %u)\n",
      cpus, cpus, wide.name, rate, rate / far_rate, 0.8 * cpus, load_average().c_str(), answer);
}
