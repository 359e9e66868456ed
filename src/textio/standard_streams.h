#pragma once

#include "textio/failure_note.h"
#include "textio/io_result.h"
#include "textio/text_input.h"
#include "textio/text_output.h"

namespace cyclemax {

// How a run takes and hands on its bytes, asked for by name at start-up;
// without either, every read and write is the console's own.
struct StreamModes {
  // Refills of a block from one read each; answers written a block at a
  // time, and before anything else is written.
  bool buffered = false;
  // Every input read as a console is, one read per refill, so that each
  // line is answered as it arrives.
  bool line_buffered = false;
};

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
  // Used only when the answers are buffered.
  OutputBlock block;
};

// Binds to the handles as the process received them; nothing is opened.
// The modes are fixed from here on.
void bind_standard_streams(StandardStreams& streams, StreamModes modes = {});

}  // namespace cyclemax
