#include <cstdint>
#include <span>
#include <string_view>

#include "platform/platform.h"
#include "queries/query_loop.h"
#include "textio/error_stop.h"
#include "textio/standard_streams.h"

namespace {

// Static for the whole run: nothing is allocated while pairs are answered.
cyclemax::StandardStreams streams;

constexpr std::string_view kHelp[] = {
    "Usage: cyclemax < PAIRS",
    "  or:  cyclemax --help | --version",
    "Answer 3n+1 range queries. Reads pairs of integers from standard input until",
    "it ends, and for each pair writes one line on standard output: the two",
    "numbers and the largest cycle length of any number from one to the other.",
    "Answer lines end with CR LF.",
    "",
    "At a terminal, end the input with Ctrl-D at the start of a line; at a",
    "Windows console, with a line that starts with Ctrl-Z.",
    "Other arguments are ignored, with a note on standard error: the pairs",
    "always come from standard input.",
    "",
    "Exit status: 0 when the input ended normally. Otherwise a four-line report",
    "follows the answers on standard output, and the status is its number:",
    "106 a token that is not a number, or a number missing at the end (a blank",
    "line after the last pair is one); 101 a failed write; others a failed read.",
    "",
    "  --help     show this help and exit",
    "  --version  show the version and licence and exit",
    "  /?         the same as --help, in the Windows build",
    "",
    "Full documentation: man cyclemax, and the README.",
};

constexpr std::string_view kVersion[] = {
    "cyclemax " CYCLEMAX_VERSION,
    CYCLEMAX_COPYRIGHT,
    "License: MIT.",
};

// The status a text asked for ends with when it could not be written.
constexpr std::uint32_t kTextNotWritten = 1;

void write_user_line(cyclemax::TextOutput& out, std::string_view line) {
  out.write_text(line);
  out.write_text(cyclemax::platform::user_line_end());
  out.end_write();
}

// Writes a text asked for on the command line and ends the run; nothing is
// read. A text that did not arrive is said on standard error, unless its
// reader has gone, and the status says so too.
[[noreturn]] void show(std::span<const std::string_view> text) {
  for (const std::string_view line : text) {
    write_user_line(streams.output, line);
  }
  if (!streams.result.failed()) {
    cyclemax::platform::exit_process(0);
  }
  if (!cyclemax::platform::reader_has_gone()) {
    cyclemax::TextOutput& errors = streams.errors;
    errors.write_text("cyclemax: write error");
    const std::string_view cause = cyclemax::platform::last_error_text();
    if (!cause.empty()) {
      errors.write_text(": ");
      errors.write_text(cause);
    }
    write_user_line(errors, "");
  }
  cyclemax::platform::exit_process(kTextNotWritten);
}

// Pairs come only from standard input. A lone --help or --version is
// answered instead of a run; any other argument gets one line of warning,
// and the run then goes exactly as it would without it.
void take_arguments(std::span<char*> arguments) {
  if (arguments.size() == 1) {
    const std::string_view only = arguments[0];
    if (only == "--help" || (only == "/?" && cyclemax::platform::slash_question_asks_for_help())) {
      show(kHelp);
    }
    if (only == "--version") {
      show(kVersion);
    }
  }
  if (!arguments.empty()) {
    write_user_line(streams.errors,
                    "cyclemax: arguments are ignored; pairs are read from standard input");
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  cyclemax::platform::prepare_process();
  cyclemax::bind_standard_streams(streams);
  if (argc > 1) {
    take_arguments(std::span(argv + 1, static_cast<std::size_t>(argc - 1)));
  }
  cyclemax::run_queries(streams);
  cyclemax::end_normally();
}
