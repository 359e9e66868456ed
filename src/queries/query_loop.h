#pragma once

#include <cstdint>

#include "queries/cycle_table.h"
#include "textio/standard_streams.h"

namespace cyclemax {

// The largest cycle length from low to high, both included, on a table
// cleared for this range: 1 when no number in it is positive.
std::int16_t largest_cycle_length(CycleTable& table, std::int16_t low, std::int16_t high);

// Answers every pair on the input, one line each; returns when the input
// ends and stops the process on any failure.
void run_queries(StandardStreams& streams, CycleTable& table);

}  // namespace cyclemax
