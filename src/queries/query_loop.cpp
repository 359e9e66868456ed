#include "queries/query_loop.h"

#include <cstdint>

#include "queries/cycle_table.h"
#include "textio/error_stop.h"

namespace cyclemax {
namespace {

// Numbers are held in 16 bits with no range check: 65535 becomes -1.
constexpr std::int16_t hold(std::int32_t value) { return static_cast<std::int16_t>(value); }

}  // namespace

void run_queries(StandardStreams& streams) {
  TextInput& in = streams.input;
  TextOutput& out = streams.output;
  while (!in.at_end()) {
    std::int32_t first_read = 0;
    std::int32_t second_read = 0;
    in.read_line(first_read, second_read);
    std::int16_t first = hold(first_read);
    std::int16_t second = hold(second_read);
    check_io(streams, Location::read_statement);

    // The pair goes out before the work, so a console shows it at once.
    out.write(first, ' ', second);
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
}

}  // namespace cyclemax
