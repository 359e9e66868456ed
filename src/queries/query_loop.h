#pragma once

#include <cstdint>

#include "textio/standard_streams.h"

namespace cyclemax {

// Answers every pair on the input, one line each; returns when the input
// ends and stops the process on any failure.
void run_queries(StandardStreams& streams);

}  // namespace cyclemax
