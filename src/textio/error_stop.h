#pragma once

#include <cstdint>

#include "textio/standard_streams.h"

namespace cyclemax {

// Where a failure was met. The values are fixed, so a report reads the same
// on every run and every build.
enum class Location : std::uint32_t {
  end_test = 0x00401010,
  read_statement = 0x00401020,
  echo_statement = 0x00401030,
  result_statement = 0x00401040,
};

// The point in start-up to which the query loop returns.
inline constexpr std::uint32_t kStartupReturnPoint = 0x00401100;

// Stops the run if the statement just finished left a failure.
void check_io(StandardStreams& streams, Location location);

// Tells on standard error the first of each kind of warning the input has
// noted and not yet told.
void tell_warnings(StandardStreams& streams);

// The input is done with: tells how many more of each kind there were.
void tell_warning_counts(StandardStreams& streams);

// Writes the report and ends the process with `number` as its status.
[[noreturn]] void run_error(StandardStreams& streams, std::uint16_t number, Location location);

// The query loop has returned: status 0, nothing more written but answers
// still held in a block.
[[noreturn]] void end_normally(StandardStreams& streams);

}  // namespace cyclemax
