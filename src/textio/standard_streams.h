#pragma once

#include "textio/failure_note.h"
#include "textio/io_result.h"
#include "textio/text_input.h"
#include "textio/text_output.h"

namespace cyclemax {

// The streams of one run. The report has an output of its own so that a
// stop never mixes its lines into bytes the answers had buffered. Standard
// error keeps its failures apart: nothing written there may change how the
// run on the other two goes. The first failure of the other two is noted
// for the line that tells a person where and why the run stopped.
struct StandardStreams {
  FailureNote note;
  IoResult result;
  TextInput input;
  TextOutput output;
  TextOutput report;
  IoResult error_result;
  TextOutput errors;
};

// Binds to the handles as the process received them; nothing is opened.
void bind_standard_streams(StandardStreams& streams);

}  // namespace cyclemax
