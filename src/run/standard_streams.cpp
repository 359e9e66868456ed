#include "run/standard_streams.h"

#include "platform/platform.h"
#include "streams/sizes.h"
#include "words/messages.h"

namespace cyclemax {
namespace {

// The status a text asked for ends with when it could not be written.
constexpr std::uint32_t kTextNotWritten = 1;

}  // namespace

void StandardStreams::bind(StreamModes modes) {
  note_ = FailureNote{};
  result_ = IoResult{note_};
  input_.bind(platform::standard_input(), result_,
              modes.buffered ? kBufferedRefillSize : kRefillSize,
              modes.buffered || modes.line_buffered);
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
}

void StandardStreams::show(std::string_view text) {
  output_.write_whole(text);
  if (!result_.failed()) {
    platform::exit_process(0);
  }
  if (!platform::reader_has_gone()) {
    words::write_diagnostic(errors_, note_);
  }
  platform::exit_process(kTextNotWritten);
}

void StandardStreams::note_arguments_ignored() { words::write_arguments_note(errors_); }

}  // namespace cyclemax
