#include <algorithm>
#include <cstdint>

#include "cycle_table/cycle_table.h"
#include "run/standard_streams.h"

namespace cyclemax {

void StandardStreams::run_queries() {
  // Laid out once for each way the answers go, so that no statement asks.
  if (output_.handing() == TextOutput::Handing::in_blocks) {
    answer_pairs<TextOutput::Handing::in_blocks>();
  } else {
    answer_pairs<TextOutput::Handing::alone>();
  }
  // The end test takes no check of its own, but a read that failed there
  // must not pass for the end of the input.
  check_io(Location::end_test);
  tell_warning_counts();
}

template <TextOutput::Handing kHanding>
void StandardStreams::answer_pairs() {
  while (!input_.at_end()) {
    const auto [first, second] = input_.read_pair();
    // A failure stops the run here; the first warning of each kind shows
    // before the pair's answer. Both are rare: one test looks for either.
    if (input_.has_failure_or_untold_warnings()) [[unlikely]] {
      check_io(Location::read_statement);
      tell_warnings();
    }

    // The pair goes out before the work, so a console shows it at once.
    output_.write<kHanding>(first, ' ', second);
    output_.end_write<kHanding>();
    check_io(Location::echo_statement);

    const auto [low, high] = std::minmax(first, second);
    // A length, never negative: written without a sign's test.
    const auto length = static_cast<std::uint16_t>(kCycleTable.largest_cycle_length(low, high));
    output_.write_line<kHanding>(' ', length);
    check_io(Location::result_statement);
  }
}

}  // namespace cyclemax
