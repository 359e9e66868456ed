#include <algorithm>
#include <cstddef>
#include <span>

#include "platform/platform.h"
#include "run/arguments.h"
#include "run/standard_streams.h"
#include "words/messages.h"

namespace {

// Static for the whole run: nothing is allocated while pairs are answered.
cyclemax::StandardStreams streams;

}  // namespace

int main(int argc, char* argv[]) {
  using cyclemax::Arguments;
  cyclemax::platform::prepare_process();
  // A program may be started with no arguments at all, not even its name.
  const std::span<char* const> given(argv + 1, static_cast<std::size_t>(std::max(argc - 1, 0)));
  const Arguments arguments = cyclemax::read_arguments(given);
  streams.bind(arguments.modes);
  switch (arguments.asks) {
    case Arguments::Asks::refused:
      streams.refuse(arguments);
    case Arguments::Asks::help:
      streams.show(cyclemax::words::help_text());
    case Arguments::Asks::version:
      streams.show(cyclemax::words::version_text());
    case Arguments::Asks::run:
      break;
  }
  if (arguments.operands > 0) {
    streams.note_operands(arguments);
  }
  streams.run_queries(arguments.jobs);
  streams.end_normally();
}
