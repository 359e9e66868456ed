/*
 * Points one run's streams at the process's standard handles and clears their shared state. Input,
 * answers and report record into one result, which leads to the note. These are pointers into the
 * struct itself, so it must not move afterwards.
 */
#include "textio/standard_streams.h"

#include "platform/platform.h"

namespace cyclemax {

void bind_standard_streams(StandardStreams& streams, StreamModes modes) {
  streams.note = FailureNote{};
  streams.result = IoResult{.number = 0, .note = &streams.note};
  streams.input.bind(platform::standard_input(), streams.result,
                     modes.buffered ? kBlockSize : kStreamBufferSize,
                     modes.buffered || modes.line_buffered);
  streams.output.bind(platform::standard_output(), streams.result);
  streams.report.bind(platform::standard_output(), streams.result);
  // With no note here, open_note gives null for standard error's failures.
  streams.error_result = IoResult{};
  streams.errors.bind(platform::standard_error(), streams.error_result);
  streams.block.handle = platform::standard_output();
  streams.block.result = &streams.result;
  streams.block.used = 0;
  streams.block.lost = false;
  // Asked for together, the answers go as each statement ends.
  if (modes.buffered && !modes.line_buffered) {
    streams.output.hand_on = &TextOutput::hold_in_block;
    streams.output.block = &streams.block;
    streams.errors.hand_on = &TextOutput::write_after_block;
    // The same block as the answers', so held answers can go out before error text.
    streams.errors.block = &streams.block;
  }
}

}  // namespace cyclemax
