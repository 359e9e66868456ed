// The same program without the cycle table: it reads and checks the input
// the same way and makes the same two writes per pair, answering 1. What
// the filter costs beyond this is the cost of its answers.
#include "platform/platform.h"
#include "textio/error_stop.h"
#include "textio/standard_streams.h"

namespace {

cyclemax::StandardStreams streams;

}  // namespace

int main() {
  using namespace cyclemax;
  platform::prepare_process();
  bind_standard_streams(streams);
  TextInput& in = streams.input;
  TextOutput& out = streams.output;
  while (!in.at_end()) {
    const std::int32_t first = in.read_integer();
    const std::int32_t second = in.read_integer();
    in.skip_line();
    check_io(streams, Location::read_statement);
    out.write_integer(static_cast<std::int16_t>(first));
    out.write_char(' ');
    out.write_integer(static_cast<std::int16_t>(second));
    out.end_write();
    check_io(streams, Location::echo_statement);
    out.write_char(' ');
    out.write_integer(1);
    out.write_line_end();
    check_io(streams, Location::result_statement);
  }
  check_io(streams, Location::end_test);
  end_normally(streams);
}
