// The system's threads, as the wide engine starts and runs them: every
// thread runs every round once, from the first round on, however soon it
// comes after the threads were started.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>

#include "platform/platform.h"

namespace cyclemax {
namespace {

constexpr unsigned kThreads = 8;
constexpr int kRounds = 2000;

struct Counts {
  std::array<std::atomic<int>, kThreads> runs{};
  std::atomic<int> outside{0};
};

TEST(WorkerPool, EveryThreadRunsEveryRoundFromTheFirst) {
  // No time between the start and the first round: a thread that has not
  // run yet must still take it.
  const unsigned started = platform::start_workers(kThreads);
  ASSERT_EQ(started, kThreads);
  Counts counts;
  for (int round = 1; round <= kRounds; ++round) {
    platform::run_on_workers(
        [](void* context, unsigned index) {
          auto& shared = *static_cast<Counts*>(context);
          if (index < kThreads) {
            shared.runs[index].fetch_add(1);
          } else {
            shared.outside.fetch_add(1);
          }
        },
        &counts);
    // Each has run once more by the time the round returns.
    for (unsigned index = 0; index < kThreads; ++index) {
      ASSERT_EQ(counts.runs[index].load(), round) << "thread " << index;
    }
  }
  EXPECT_EQ(counts.outside.load(), 0);
  // Started once: asking again starts no more.
  EXPECT_EQ(platform::start_workers(kThreads), kThreads);
}

}  // namespace
}  // namespace cyclemax
