#include "textio/standard_streams.h"

#include "platform/platform.h"

namespace cyclemax {

void bind_standard_streams(StandardStreams& streams) {
  streams.note = FailureNote{};
  streams.result = IoResult{.number = 0, .note = &streams.note};
  streams.input.bind(platform::standard_input(), streams.result);
  streams.output.bind(platform::standard_output(), streams.result);
  streams.report.bind(platform::standard_output(), streams.result);
  streams.error_result = IoResult{};
  streams.errors.bind(platform::standard_error(), streams.error_result);
}

}  // namespace cyclemax
