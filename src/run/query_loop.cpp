#include <algorithm>
#include <cstdint>

#include "cycle_table/cycle_table.h"
#include "run/standard_streams.h"
#include "wide_engine/wide_engine.h"

namespace cyclemax {
namespace {

// Its tables are made before the first range it answers.
WideEngine wide_engine;

// The answer for a pair held in 16 bits: a length, never negative, written
// without a sign's test.
std::uint16_t answer(std::int16_t low, std::int16_t high) {
  return static_cast<std::uint16_t>(kCycleTable.largest_cycle_length(low, high));
}

// The end of a range held in 64 bits that lies in the table, as the
// table takes it.
std::int16_t in_table(std::int64_t n) {
  return static_cast<std::int16_t>(std::clamp<std::int64_t>(n, 0, CycleTable::kLargestStored));
}

}  // namespace

std::uint32_t StandardStreams::answer_past_table(std::int64_t first, std::int64_t second) {
  const auto [low, high] = std::minmax(first, second);
  // The engine's tables and threads cost a run of small ranges more than
  // all its answers: they are made before the first range past the table.
  wide_engine.prepare(jobs_);
  progress_.begin(first, second, input_.last_line());
  const std::uint32_t length = wide_engine.largest_cycle_length(low, high, progress_.watching());
  progress_.end();
  // A wide range stops where the user interrupts it: no answer is given.
  if (length == 0) [[unlikely]] {
    end_interrupted();
  }
  return length;
}

void StandardStreams::run_queries(unsigned jobs) {
  // Laid out once for each way the answers go and each width, so that no
  // statement asks.
  const bool in_blocks = output_.handing() == TextOutput::Handing::in_blocks;
  if (input_.is_wide()) {
    jobs_ = jobs;
    if (in_blocks) {
      answer_pairs<TextOutput::Handing::in_blocks, 64>();
    } else {
      answer_pairs<TextOutput::Handing::alone, 64>();
    }
  } else if (in_blocks) {
    answer_pairs<TextOutput::Handing::in_blocks, 16>();
  } else {
    answer_pairs<TextOutput::Handing::alone, 16>();
  }
  // The end test takes no check of its own, but a read that failed there
  // must not pass for the end of the input.
  check_io(Location::end_test);
  hand_over_held(Location::end_test);
  tell_warning_counts();
}

template <TextOutput::Handing kHanding, unsigned kBits>
void StandardStreams::answer_pairs() {
  while (!input_.at_end()) {
    const auto [first, second] = input_.read_pair<kBits>();
    // A failure stops the run here; the first warning of each kind shows
    // before the pair's answer. Both are rare: one test looks for either.
    if (input_.has_failure_or_untold_warnings()) [[unlikely]] {
      check_io(Location::read_statement);
      hand_over_held(Location::read_statement);
      tell_warnings();
    }

    // The pair goes out before the work, so a console shows it at once.
    output_.write<kHanding>(first, ' ', second);
    output_.end_write<kHanding>();
    check_io(Location::echo_statement);

    const auto [low, high] = std::minmax(first, second);
    if constexpr (kBits == 64) {
      // The table answers where the range lies in it, as a run's ranges
      // mostly do; the engine out of line.
      output_.write_line<kHanding>(' ', high <= CycleTable::kLargestStored
                                            ? std::uint32_t{answer(in_table(low), in_table(high))}
                                            : answer_past_table(first, second));
    } else {
      output_.write_line<kHanding>(' ', answer(low, high));
    }
    check_io(Location::result_statement);
  }
}

}  // namespace cyclemax
