#include "run/arguments.h"

#include <algorithm>
#include <string_view>

#include "platform/platform.h"

namespace cyclemax {
namespace {

// As GNU tools take long options: any start of one that is long enough to
// tell it from the other ("--h", "--vers") stands for the whole.
bool names_option(std::string_view argument, std::string_view option) {
  return argument.size() > 2 && option.starts_with(argument);
}

bool names_stream_mode(std::string_view argument) {
  return names_option(argument, "--buffered") || names_option(argument, "--line-buffered");
}

}  // namespace

Arguments read_arguments(std::span<char* const> arguments) {
  Arguments taken;
  for (const std::string_view argument : arguments) {
    taken.modes.buffered = taken.modes.buffered || names_option(argument, "--buffered");
    taken.modes.line_buffered =
        taken.modes.line_buffered || names_option(argument, "--line-buffered");
  }
  if (arguments.size() == 1) {
    const std::string_view only = arguments[0];
    if (names_option(only, "--help") ||
        (only == "/?" && platform::slash_question_asks_for_help())) {
      taken.asks = Arguments::Asks::help;
    } else if (names_option(only, "--version")) {
      taken.asks = Arguments::Asks::version;
    }
  }
  taken.others = std::ranges::any_of(
      arguments, [](std::string_view argument) { return !names_stream_mode(argument); });
  return taken;
}

}  // namespace cyclemax
