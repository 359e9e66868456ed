#include <algorithm>
#include <cstddef>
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

#ifndef _WIN32
// Where this build installs its documents.
constexpr std::string_view kDocFolderLine = "  " CYCLEMAX_DOC_DIR;
#endif

// Each system's help names only its own ways: its end key, its spelling of
// the option, and where its documents are installed.
constexpr std::string_view kHelp[] = {
    "Usage: cyclemax [--buffered] [--line-buffered] < PAIRS",
#ifdef _WIN32
    "  or:  cyclemax --help | --version | /?",
#else
    "  or:  cyclemax --help | --version",
#endif
    "Answer 3n+1 range queries. Reads pairs of integers from standard input until",
    "it ends, and for each pair writes one line on standard output: the two",
    "numbers and the largest cycle length of any number from one to the other.",
    "Answer lines end with CR LF.",
    "",
#ifdef _WIN32
    "At a console, end the input with Ctrl-Z at the start of a line, then Enter.",
#else
    "At a terminal, end the input with Ctrl-D at the start of a line.",
#endif
    "Other arguments are ignored, with a note on standard error: the pairs",
    "always come from standard input.",
    "",
    "Exit status: 0 when the input ended normally. Otherwise a four-line report",
    "follows the answers on standard output, and the status is its number:",
    "106 a token that is not a number, or a number missing at the end (a blank",
    "line after the last pair is one); 101 a failed write; others a failed read.",
    "",
    "Numbers are held in 16 bits, -32768 to 32767: 65535 is taken as -1. A last",
    "pair with one number and whitespace after it is paired with 0. Warnings,",
    "where the input is taken as other than it reads, and the reason for a stop",
    "go to standard error.",
    "",
#ifdef _WIN32
    "  --buffered",
    "              read and write in blocks of 64 KiB: big files go much faster,",
    "              but answers come as the blocks fill and at the end, and a",
    "              failed write loses its whole block, not one line",
    "  --line-buffered",
    "              read any input as the console is read, so that each line that",
    "              comes through a pipe is answered at once; with --buffered,",
    "              reads take up to 64 KiB and each answer is written at once",
    "  --help, /?  show this help and exit",
    "  --version   show the version and licence and exit",
#else
    "  --buffered",
    "             read and write in blocks of 64 KiB: big files go much faster,",
    "             but answers come as the blocks fill and at the end, and a",
    "             failed write loses its whole block, not one line",
    "  --line-buffered",
    "             read any input as a terminal is read, so that each line that",
    "             comes through a pipe is answered at once; with --buffered,",
    "             reads take up to 64 KiB and each answer is written at once",
    "  --help     show this help and exit",
    "  --version  show the version and licence and exit",
#endif
    "Any option may be cut short while it stays unambiguous: --b, --l, --h, --vers.",
    "",
#ifdef _WIN32
    "Full documentation: README.txt and MANUAL.txt, beside cyclemax.exe.",
#else
    "Full documentation: man cyclemax, and README.md.gz in the folder",
    kDocFolderLine,
#endif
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
// read. Whole lines are gathered into as few writes as the buffer allows, so
// a reader that takes only the first lines and leaves still got them all in
// one write. A text that did not arrive is said on standard error, unless its
// reader has gone, and the status says so too.
[[noreturn]] void show(std::span<const std::string_view> text) {
  cyclemax::TextOutput& out = streams.output;
  const std::string_view line_end = cyclemax::platform::user_line_end();
  // The buffer hands itself over before it takes its last byte.
  constexpr std::size_t kRoom = cyclemax::kStreamBufferSize - 1;
  for (const std::string_view line : text) {
    if (out.position > 0 && out.position + line.size() + line_end.size() > kRoom) {
      out.end_write();
    }
    if (streams.result.failed()) {
      break;
    }
    out.write_text(line);
    out.write_text(line_end);
  }
  if (!streams.result.failed()) {
    out.end_write();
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

// As GNU tools take long options: any start of one that is long enough to
// tell it from the other ("--h", "--vers") stands for the whole.
bool names_option(std::string_view argument, std::string_view option) {
  return argument.size() > 2 && option.starts_with(argument);
}

bool names_stream_mode(std::string_view argument) {
  return names_option(argument, "--buffered") || names_option(argument, "--line-buffered");
}

// The ways of reading and writing asked for, in any order, any number of
// times; every other argument is left to take_arguments.
cyclemax::StreamModes stream_modes(std::span<char*> arguments) {
  cyclemax::StreamModes modes;
  for (const std::string_view argument : arguments) {
    modes.buffered = modes.buffered || names_option(argument, "--buffered");
    modes.line_buffered = modes.line_buffered || names_option(argument, "--line-buffered");
  }
  return modes;
}

// Pairs come only from standard input. A lone --help or --version, or a
// start of one, is answered instead of a run; any other argument but the
// stream modes gets one line of warning, and the run then goes exactly as
// it would without it.
void take_arguments(std::span<char*> arguments) {
  if (arguments.size() == 1) {
    const std::string_view only = arguments[0];
    if (names_option(only, "--help") ||
        (only == "/?" && cyclemax::platform::slash_question_asks_for_help())) {
      show(kHelp);
    }
    if (names_option(only, "--version")) {
      show(kVersion);
    }
  }
  const auto ignored = [](std::string_view argument) { return !names_stream_mode(argument); };
  if (std::ranges::any_of(arguments, ignored)) {
    write_user_line(streams.errors,
                    "cyclemax: arguments are ignored; pairs are read from standard input");
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  cyclemax::platform::prepare_process();
  // A program may be started with no arguments at all, not even its name.
  const std::span arguments(argv + 1, static_cast<std::size_t>(std::max(argc - 1, 0)));
  cyclemax::bind_standard_streams(streams, stream_modes(arguments));
  take_arguments(arguments);
  cyclemax::run_queries(streams);
  cyclemax::end_normally(streams);
}
