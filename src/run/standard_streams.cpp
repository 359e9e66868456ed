/*
 * Sets up a run's input, outputs and failure records, and handles the command lines that are
 * settled before a query is read. Binding comes first, since the other methods write through the
 * streams it binds. The input, the answers and the report share one failure record, while standard
 * error and the progress line each have their own. Showing a text and refusing an option end the
 * process; noting operands returns unless standard input is a character device.
 */
#include "run/standard_streams.h"

#include <algorithm>
#include <span>

#include "platform/platform.h"
#include "run/arguments.h"
#include "streams/sizes.h"
#include "words/messages.h"

namespace cyclemax {
namespace {

// The status a text asked for ends with when it could not be written.
constexpr std::uint32_t kTextNotWritten = 1;
// The status of a command line the program does not take, as GNU tools
// give it.
constexpr std::uint32_t kUsageError = 2;

}  // namespace

void StandardStreams::bind(StreamModes modes) {
  note_ = FailureNote{};
  // The result keeps a pointer to the note, so a failure of the input or the answers fills this
  // object's own.
  result_ = IoResult{note_};
  // With both modes asked for, refills are large but still one read each, and the answers are not
  // held in blocks.
  input_.bind(platform::standard_input(), result_,
              modes.buffered ? kBufferedRefillSize : kRefillSize,
              modes.buffered || modes.line_buffered, modes.wide);
  // Without a note, a failed warning cannot take the place of the failure that stops the run.
  error_result_ = IoResult{};
  // Asked for together, the answers go as each statement ends.
  if (modes.buffered && !modes.line_buffered) {
    output_.bind_in_blocks(platform::standard_output(), result_, block_);
    errors_.bind(platform::standard_error(), error_result_, &output_);
  } else {
    output_.bind(platform::standard_output(), result_);
    errors_.bind(platform::standard_error(), error_result_);
  }
  report_.bind(platform::standard_output(), result_);
  progress_result_ = IoResult{};
  progress_line_.bind(platform::standard_error(), progress_result_);
  // Depends on how the answers are handed on, so the output must be bound before this.
  progress_.bind(progress_line_, errors_, output_.handing() == TextOutput::Handing::alone);
}

void StandardStreams::show(std::string_view text) {
  output_.write_whole(text);
  if (!result_.failed()) {
    platform::exit_process(0);
  }
  if (!platform::reader_has_gone()) {
    words::write_diagnostic(errors_, note_, input_.is_wide());
  }
  platform::exit_process(kTextNotWritten);
}

void StandardStreams::refuse(const Arguments& arguments) {
  if (arguments.refusal == Arguments::Refusal::unrecognized) {
    words::write_unrecognized_option(errors_, arguments.refused, arguments.suggestion);
  } else if (arguments.refusal == Arguments::Refusal::invalid_letter) {
    words::write_invalid_letter(errors_, arguments.refused);
  } else if (arguments.refusal == Arguments::Refusal::takes_no_value) {
    words::write_option_takes_no_value(errors_, arguments.refused);
  } else if (arguments.refusal == Arguments::Refusal::needs_value) {
    words::write_option_needs_value(errors_, arguments.refused);
  } else if (arguments.refusal == Arguments::Refusal::bad_value) {
    words::write_invalid_jobs(errors_, arguments.refused);
  } else {
    words::write_option_needs_wide(errors_, arguments.refused);
  }
  platform::exit_process(kUsageError);
}

void StandardStreams::note_operands(const Arguments& arguments) {
  // More operands may be counted than are kept, so the span stops at the array's end while the
  // full count goes along.
  const std::size_t shown = std::min(arguments.operands, Arguments::kShownOperands);
  words::write_operands_note(errors_, std::span(arguments.shown_operands, shown),
                             arguments.operands);
  if (platform::is_character_device(platform::standard_input())) {
    platform::exit_process(kUsageError);
  }
}

}  // namespace cyclemax
