#include "queries/query_loop.h"

#include <cstdint>

#include "queries/cycle_table.h"
#include "textio/error_stop.h"

namespace cyclemax {

void run_queries(StandardStreams& streams) {
  TextInput& in = streams.input;
  TextOutput& out = streams.output;
  while (!in.at_end()) {
    HeldNumber first_read;
    HeldNumber second_read;
    in.read_line(first_read, second_read);
    std::int16_t first = first_read.value;
    std::int16_t second = second_read.value;
    // A failure stops the run here; the first warning of each kind shows
    // before the pair's answer. Both are rare: one test looks for either.
    if ((streams.result.number | in.warnings.untold) != 0) [[unlikely]] {
      check_io(streams, Location::read_statement);
      tell_warnings(streams);
    }

    // The pair goes out before the work, so a console shows it at once.
    out.write(first_read, ' ', second_read);
    out.end_write();
    check_io(streams, Location::echo_statement);

    if (second < first) {
      const std::int16_t low = second;
      second = first;
      first = low;
    }
    const std::int16_t max = kCycleTable.largest_cycle_length(first, second);

    out.write_line(' ', max);
    check_io(streams, Location::result_statement);
  }
  // The end test takes no check of its own, but a read that failed there
  // must not pass for the end of the input.
  check_io(streams, Location::end_test);
  tell_warning_counts(streams);
}

}  // namespace cyclemax
