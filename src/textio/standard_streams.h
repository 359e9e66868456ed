#pragma once

#include "textio/io_result.h"
#include "textio/text_input.h"
#include "textio/text_output.h"

namespace cyclemax {

// The streams of one run. The report has an output of its own so that a
// stop never mixes its lines into bytes the answers had buffered.
struct StandardStreams {
  IoResult result;
  TextInput input;
  TextOutput output;
  TextOutput report;
};

// Binds to the handles as the process received them; nothing is opened.
void bind_standard_streams(StandardStreams& streams);

}  // namespace cyclemax
