#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "expected_report.h"
#include "fake_platform.h"
#include "run/standard_streams.h"
#include "streams/failure_note.h"
#include "told_warnings.h"
#include "words/messages.h"

namespace cyclemax {
namespace {

using testing::expected_report;
using namespace std::string_literals;

struct LoopRun {
  std::string output;
  std::int64_t status;  // -1: the loop returned without a stop
  std::string errors;
};

// The run to its end, as start-up makes it: a normal end (-1) hands on
// what a block still holds.
LoopRun run_loop(const std::vector<fake::Read>& reads, fake::OutputScript output = {},
                 bool console = false, StreamModes modes = {}) {
  static StandardStreams streams;
  fake::reset();
  fake::script_input(reads, console);
  fake::script_output(output);
  streams.bind(modes);
  try {
    streams.run_queries(0);
    streams.end_normally();
  } catch (const fake::ProcessExit& exit) {
    const std::int64_t status = exit.status == 0 ? std::int64_t{-1} : std::int64_t{exit.status};
    return {fake::written(), status, fake::errors_written()};
  }
  return {fake::written(), -2, fake::errors_written()};
}

LoopRun run_loop(const std::string& input, fake::OutputScript output = {}) {
  return run_loop(std::vector<fake::Read>{{input}}, output);
}

// The line on standard error; the fake ends lines with LF.
std::string said(const std::string& text) { return "cyclemax: " + text + "\n"; }

TEST(ErrorStop, ReportNamesTheNumberTheStatementAndTheReturnPoint) {
  const LoopRun run = run_loop("1 10\n1 x\n");
  EXPECT_EQ(run.output,
            "1 10 20\r\n"
            "Runtime error 106 at 0x00401020\r\n"
            "  0x00401020\r\n"
            "  0x00401100\r\n"
            "\r\n");
  EXPECT_EQ(run.status, 106);
  EXPECT_EQ(run.errors, said("standard input:2:3: 'x' is not a number"));
}

// What a refill asks for in each mode: 256 bytes, or 64 KiB under
// --buffered, as the manual gives them.
TEST(ErrorStop, EachModeAsksForItsRefillSize) {
  const std::pair<StreamModes, std::uint32_t> modes[] = {
      {{}, 256},
      {{.buffered = true}, 65536},
      {{.line_buffered = true}, 256},
      {{.buffered = true, .line_buffered = true}, 65536},
  };
  for (const auto& [mode, size] : modes) {
    run_loop({{"1 10\n"}}, {}, false, mode);
    ASSERT_FALSE(fake::read_requests().empty());
    EXPECT_EQ(fake::read_requests().front(), size) << mode.buffered << mode.line_buffered;
  }
}

TEST(ErrorStop, NormalEndReturnsWithoutAStop) {
  EXPECT_EQ(run_loop("1 10\n").status, -1);
  EXPECT_EQ(run_loop("").status, -1);
}

// A report that does not reach standard output goes whole to standard
// error, unless the reader has gone; the line that says why follows the
// report wherever it went.
TEST(ErrorStop, WritesThatFallShort) {
  struct Case {
    const char* name;
    std::string input;
    fake::OutputScript output;
    std::string written;
    std::int64_t status;
    std::string errors;
  };
  const std::string short_write = said("standard output: short write");
  const std::string echo_failed = expected_report(101, "00401030") + short_write;
  const std::string bad_x = said("standard input:1:3: 'x' is not a number");
  const Case cases[] = {
      // The second echo gets two of its three bytes out; the report cannot
      // be written at all, and the first line stands.
      {"echo cut short",
       "1 10\n2 3\n",
       {.capacity = 11},
       "1 10 20\r\n2 ",
       kShortWrite,
       echo_failed},
      {"echo fails with the device's number",
       "1 10\n2 3\n",
       {.capacity = 11, .error_when_full = 39},
       "1 10 20\r\n2 ",
       kShortWrite,
       expected_report(101, "00401030") + said("standard output: fake error 39")},
      {"echo fails for a reader that has gone",
       "1 10\n2 3\n",
       {.capacity = 11, .error_when_full = 232, .reader_gone = true},
       "1 10 20\r\n2 ",
       kShortWrite,
       ""},
      {"result cut short",
       "1 10\n",
       {.capacity = 6},
       "1 10 2",
       kShortWrite,
       expected_report(101, "00401040") + short_write},
      {"short writes that complete are no failure",
       "1 10\n",
       {.per_call = 1},
       "1 10 20\r\n",
       -1,
       ""},
      // The report's first line fails: the rest is not written, and the
      // status is still the number reported.
      {"report cut short",
       "1 x\n",
       {.capacity = 10},
       "Runtime er",
       kInvalidNumber,
       expected_report(106, "00401020") + bad_x},
      // A write that takes nothing once stops the report there for good,
      // though the output works again: no line nor line end after it; the
      // whole report goes to standard error.
      {"report's first write fails once",
       "1 x\n",
       {.failing_call = 1},
       "",
       kInvalidNumber,
       expected_report(106, "00401020") + bad_x},
      {"report's second line fails once",
       "1 x\n",
       {.failing_call = 2},
       "Runtime error 106 at 0x00401020\r\n",
       kInvalidNumber,
       expected_report(106, "00401020") + bad_x},
      {"report's empty last line fails once",
       "1 x\n",
       {.failing_call = 4},
       "Runtime error 106 at 0x00401020\r\n  0x00401020\r\n  0x00401100\r\n",
       kInvalidNumber,
       expected_report(106, "00401020") + bad_x},
      // An output that recovers lets the report tell which statement failed.
      {"echo fails once",
       "1 10\n",
       {.failing_call = 1},
       expected_report(101, "00401030"),
       kShortWrite,
       short_write},
      {"result fails once",
       "1 10\n",
       {.failing_call = 2},
       "1 10" + expected_report(101, "00401040"),
       kShortWrite,
       short_write},
      {"a report that reaches the output",
       "1 10\n1 x\n",
       {},
       "1 10 20\r\n" + expected_report(106, "00401020"),
       kInvalidNumber,
       said("standard input:2:3: 'x' is not a number")},
  };
  for (const Case& c : cases) {
    const LoopRun run = run_loop(c.input, c.output);
    EXPECT_EQ(run.output, c.written) << c.name;
    EXPECT_EQ(run.status, c.status) << c.name;
    EXPECT_EQ(run.errors, c.errors) << c.name;
  }
}

// 255 bytes, so the next byte is the last of a 256-byte refill.
std::string pad_to_255(const std::string& start) {
  return start + std::string(255 - start.size(), ' ');
}

// Where and why the run stopped, on standard error after the report: the
// place of the token's first byte, lines ended by LF, CR or CR LF wherever
// the refills fall; the line that holds the input's last byte; the system's
// words for the failure the report names.
TEST(ErrorStop, DiagnosticSaysWhereAndWhy) {
  struct Case {
    const char* name;
    std::vector<fake::Read> reads;
    std::string diagnostic;
    bool console = false;
    fake::OutputScript output = {};
  };
  const std::string in = "standard input:";
  const std::string forty(40, 'q');
  const Case cases[] = {
      {"token starts a line", {{"1 10\nx 5\n"}}, in + "2:1: 'x' is not a number"},
      {"token in the middle of a line", {{"1 10\n5 x 7\n"}}, in + "2:3: 'x' is not a number"},
      {"token ends a line", {{"1 10\n5  77x\n"}}, in + "2:4: '77x' is not a number"},
      {"token ends the input", {{"1 10\n5\t$x"}}, in + "2:3: '$x' is not a number"},
      {"after LF, CR and CR LF lines",
       {{"1 2\n3 4\r5 6\r\n 7 -\n"}},
       in + "4:4: '-' is not a number"},
      {"CR, then CR LF", {{"1 2\r\r\n x"}}, in + "3:2: 'x' is not a number"},
      {"LF, then CR", {{"1 2\n\r\n\rx"}}, in + "4:1: 'x' is not a number"},
      {"first token of the input", {{"  x"}}, in + "1:3: 'x' is not a number"},
      // A pipe's bytes come 256 at a time.
      {"token across a refill",
       {{"1 2\n" + std::string(248, ' ') + "5 abcd\n"}},
       in + "2:251: 'abcd' is not a number"},
      {"token ends where a refill does",
       {{"1 2\n" + std::string(246, ' ') + "5 abcd 6\n"}},
       in + "2:249: 'abcd' is not a number"},
      {"token starts a refill",
       {{"1 2\n" + std::string(248, ' ') + "5   ab\n"}},
       in + "2:253: 'ab' is not a number"},
      {"a later refill",
       {{"1 2\n" + std::string(600, ' ') + "5 x\n"}},
       in + "2:603: 'x' is not a number"},
      // Places beyond 16 bits.
      {"a line and a column past 65535",
       {{std::string(70000, '\n') + std::string(70000, ' ') + "1 x\n"}},
       in + "70001:70003: 'x' is not a number"},
      {"CR LF split by a refill",
       {{pad_to_255("1 2") + "\r\nx 5\n"}},
       in + "2:1: 'x' is not a number"},
      {"CR ends a refill", {{pad_to_255("1 2") + "\rx 5\n"}}, in + "2:1: 'x' is not a number"},
      {"LF starts a refill", {{pad_to_255("1 2") + " \nx 5\n"}}, in + "2:1: 'x' is not a number"},
      {"long line across refills, then a short one",
       {{"1 " + std::string(700, '7') + "\n8\n9 x\n"}},
       in + "1:3: '" + std::string(40, '7') +
           "'... is out of range; --wide takes numbers up to 64 bits"},
      // Out of range only when every digit is one of its base's.
      {"hexadecimal beyond 32 bits",
       {{"1 $FFFFFFFFF\n"}},
       in + "1:3: '$FFFFFFFFF' is out of range; --wide takes numbers up to 64 bits"},
      {"octal beyond 32 bits",
       {{"1 &77777777777\n"}},
       in + "1:3: '&77777777777' is out of range; --wide takes numbers up to 64 bits"},
      {"binary beyond 32 bits",
       {{"1 %" + std::string(33, '1') + "\n"}},
       in + "1:3: '%" + std::string(33, '1') +
           "' is out of range; --wide takes numbers up to 64 bits"},
      {"an octal digit past 7", {{"1 &8\n"}}, in + "1:3: '&8' is not a number"},
      {"a letter in a decimal", {{"1 1a\n"}}, in + "1:3: '1a' is not a number"},
      {"a letter after the prefix", {{"1 $G1\n"}}, in + "1:3: '$G1' is not a number"},
      {"a letter after the sign", {{"1 +x5\n"}}, in + "1:3: '+x5' is not a number"},
      // A console hands over one read per refill.
      {"console: token in a later read",
       {{"1 10\n"}, {"5 "}, {"x\n"}},
       in + "2:3: 'x' is not a number",
       true},
      {"console: token split over two reads",
       {{"1 10\n5 a"}, {"b\n"}},
       in + "2:3: 'ab' is not a number",
       true},
      {"console: CR LF split over two reads",
       {{"1 2\r"}, {"\n"}, {"x\n"}},
       in + "2:1: 'x' is not a number",
       true},
      // Shown as read, cut after 40 bytes; what is not printable ASCII, and
      // the quote and the backslash, as \xNN.
      {"40 bytes are shown whole", {{"1 " + forty}}, in + "1:3: '" + forty + "' is not a number"},
      {"41 bytes are cut", {{"1 " + forty + "r"}}, in + "1:3: '" + forty + "'... is not a number"},
      {"escapes",
       {{std::string("1 \0\x1A\x1F\x7F\x80\xFF'\\~\"a\n", 13)}},
       in + "1:3: '\\x00\\x1A\\x1F\\x7F\\x80\\xFF\\x27\\x5C~\"a' is not a number"},
      {"escapes count as one byte each towards the cut",
       {{"1 " + std::string(39, '\x01') + "\xFEz"}},
       in + "1:3: '" +
           [] {
             std::string shown;
             for (int i = 0; i < 39; ++i) {
               shown += "\\x01";
             }
             return shown + "\\xFE";
           }() +
           "'... is not a number"},
      // The input's last line, whose last byte may be its line end.
      {"input ends in the first line",
       {{"1"}},
       in + "1: the input ends where a number should follow"},
      {"input ends after a number",
       {{"1 10\n5"}},
       in + "2: the input ends where a number should follow"},
      {"input ends after an empty line",
       {{"1 10\n\n"}},
       in + "2: the input ends with a blank line, where a pair should begin"},
      {"input ends after CR LF lines",
       {{"1 10\r\n\r\n"}},
       in + "2: the input ends with a blank line, where a pair should begin"},
      {"input ends after CR lines",
       {{"1 10\r\r"}},
       in + "2: the input ends with a blank line, where a pair should begin"},
      {"input ends in whitespace",
       {{"1 10\n \t"}},
       in + "2: the input ends with a blank line, where a pair should begin"},
      {"input ends after a refill",
       {{pad_to_255("1 2") + "\r\n"}, {"\n"}},
       in + "2: the input ends with a blank line, where a pair should begin"},
      {"input of one line end",
       {{"\n"}},
       in + "1: the input ends with a blank line, where a pair should begin"},
      {"console input ends",
       {{"1 10\n"}, {"5"}},
       in + "2: the input ends where a number should follow",
       true},
      // A number taken from whitespace at one end of the input, and more
      // typed after it: the last pair's missing number is no blank line.
      {"console: a number missing, then more typed",
       {{"7\n"}, {""}, {"1 2\n"}, {"3"}},
       in + "3: the input ends where a number should follow",
       true},
      // The failure reported is the one described.
      {"read fails", {{"1 10\n"}, {"", 5}}, "standard input: fake error 5"},
      {"console read fails after a bad token",
       {{"1 x"}, {"", 161}},
       "standard input: fake error 161",
       true},
      {"console: bad token, then the read fails",
       {{"1 x\n"}, {"", 161}},
       in + "1:3: 'x' is not a number",
       true},
      {"echo fails",
       {{"1 10\n"}},
       "standard output: fake error 39",
       false,
       {.capacity = 0, .error_when_full = 39}},
      {"echo takes nothing", {{"1 10\n"}}, "standard output: short write", false, {.capacity = 0}},
  };
  for (const Case& c : cases) {
    const LoopRun run = run_loop(c.reads, c.output, c.console);
    EXPECT_NE(run.status, -1) << c.name;
    const std::string said_line = said(c.diagnostic);
    const std::string errors =
        testing::check_told_warnings(fake::bytes_read(), run.errors, "\n").rest;
    EXPECT_TRUE(errors.ends_with(said_line)) << c.name << "\n" << run.errors;
    // After the report, if that could not be written; nothing else but
    // warnings.
    const std::string report = errors.substr(0, errors.size() - said_line.size());
    EXPECT_TRUE(report.empty() || report.starts_with("Runtime error ")) << c.name;
    EXPECT_EQ(report.empty(), run.output.ends_with("\r\n\r\n")) << c.name;
  }
}

// Written when the failure is met: the report's own failed writes, which
// overwrite the system's last error, change nothing of it.
// The place a stop names, against a count made a byte at a time from the
// text, with the input split in two reads at every byte, at a console and
// through a pipe: LF, CR and CR LF each end one line, wherever they fall and
// whichever way the bytes were taken (between the numbers of a pair, after
// them, on blank lines).
TEST(ErrorStop, DiagnosticPlaceHoldsAtEverySplit) {
  // Each with the token that stops it, or none where the input ends.
  std::vector<std::pair<std::string, std::string>> texts = {
      {"1 10\r\n\r\n 2\r\n3 junk\r\r\n\t4\n\r5 6 7\r\n  x9 1\n", "x9"},
      {"1\r\n\r2\n3\r\n4 5\n\n\r\n6 7 $1 8 2\n\r\n%2 1\n", "%2"},
      {"\n\n\r 1 2\r\n3\r4 abc\n\r\n\r\n", ""},
      {"1 2\r3", ""},
  };
  // A longer one, with line ends of every kind at many offsets of a buffer.
  std::string mixed;
  for (std::uint32_t n = 1; mixed.size() < 600; n = n * 1103515245U + 12345U) {
    const char* const pieces[] = {"7 8\r\n", "9\r10\n", "\r\n", "11 \n 12 13\r", "14\t15 16\n"};
    mixed += pieces[(n >> 16U) % 5];
  }
  texts.emplace_back(mixed + "\n1 bad\n", "bad");
  for (const auto& [text, token] : texts) {
    const std::size_t bad = token.empty() ? std::string::npos : text.rfind(token);
    std::string expected;
    std::uint64_t line = 1;
    std::uint64_t column = 1;
    for (std::size_t at = 0; at < std::min(bad, text.size()); ++at) {
      if (text[at] == '\r' || (text[at] == '\n' && (at == 0 || text[at - 1] != '\r'))) {
        ++line;
        column = 1;
      } else if (text[at] != '\n') {
        ++column;
      }
    }
    if (bad == std::string::npos) {
      // The line holding the last byte: a final line end belongs to it.
      const bool ends_a_line = text.back() == '\n' || text.back() == '\r';
      // Whitespace after the last line skip reads as a pair begun in a
      // blank line.
      const bool blank = text.find_last_not_of(" \t\r\n") < text.find_last_of("\r\n");
      expected = said("standard input:" + std::to_string(ends_a_line ? line - 1 : line) +
                      (blank ? ": the input ends with a blank line, where a pair should begin"
                             : ": the input ends where a number should follow"));
    } else {
      expected = said("standard input:" + std::to_string(line) + ":" + std::to_string(column) +
                      ": '" + token + "' is not a number");
    }
    // Each warning's place too, against the same count. (A lambda cannot
    // take a structured binding.)
    const std::string& input = text;
    auto stop_line = [&input](const LoopRun& run) {
      const testing::ToldWarnings told =
          testing::check_told_warnings(fake::bytes_read(), run.errors, "\n");
      EXPECT_EQ(told.fault, "") << input;
      // All but the shortest drop text after a pair.
      EXPECT_EQ(told.kinds.empty(), input == "1 2\r3") << input;
      return told.rest;
    };
    const LoopRun whole = run_loop(text);
    EXPECT_EQ(whole.status, 106) << text;
    EXPECT_EQ(stop_line(whole), expected) << text;
    for (std::size_t split = 1; split < text.size(); ++split) {
      const std::vector<fake::Read> reads = {{text.substr(0, split)}, {text.substr(split)}};
      for (const bool console : {false, true}) {
        EXPECT_EQ(stop_line(run_loop(reads, {}, console)), expected)
            << (console ? "console, " : "pipe, ") << "split after " << split << " of " << text;
      }
    }
  }
}

// Standard error says nothing of a stop for which no failure was noted.
TEST(ErrorStop, NoDiagnosticWithoutANote) {
  fake::reset();
  IoResult result;
  TextOutput errors;
  errors.bind(platform::standard_error(), result);
  words::write_diagnostic(errors, FailureNote{}, false);
  EXPECT_EQ(fake::errors_written(), "");
  EXPECT_FALSE(result.failed());
}

// Ctrl-D typed at a console whose input ends with Ctrl-Z: the stop says how
// the input ends there. Anywhere else the byte is only not a number.
TEST(ErrorStop, CtrlDAtAConsoleOfCtrlZIsToldHowTheInputEnds) {
  const std::string plain = said("standard input:1:1: '\\x04' is not a number");
  const std::string hinted = said(
      "standard input:1:1: '\\x04' is not a number; at a console the input ends with Ctrl-Z and "
      "Enter");
  struct Case {
    bool windows;
    bool console;
    std::string errors;
  };
  for (const Case& c :
       {Case{true, true, hinted}, Case{true, false, plain}, Case{false, true, plain}}) {
    fake::reset();
    if (c.windows) {
      fake::use_windows_conventions();
    }
    static StandardStreams streams;
    fake::script_input({{"\x04\n"}}, c.console);
    streams.bind();
    try {
      streams.run_queries(0);
    } catch (const fake::ProcessExit& exit) {
      EXPECT_EQ(exit.status, 106U);
    }
    EXPECT_EQ(fake::errors_written(), c.errors) << c.windows << c.console;
  }
  // Another token of one byte is not taken for the key.
  EXPECT_EQ(run_loop("\x05\n").errors, said("standard input:1:1: '\\x05' is not a number"));
}

TEST(ErrorStop, DiagnosticKeepsTheWordsOfTheFailureReported) {
  const LoopRun run =
      run_loop(std::vector<fake::Read>{{"", 5}}, {.capacity = 0, .error_when_full = 39});
  EXPECT_EQ(run.status, 5);
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.errors, expected_report(5, "00401010") + said("standard input: fake error 5"));
}

TEST(ErrorStop, LocationsAreDistinct) {
  const std::set<std::uint32_t> values = {
      static_cast<std::uint32_t>(Location::end_test),
      static_cast<std::uint32_t>(Location::read_statement),
      static_cast<std::uint32_t>(Location::echo_statement),
      static_cast<std::uint32_t>(Location::result_statement),
      kStartupReturnPoint,
  };
  EXPECT_EQ(values.size(), 5U);
}

// Blocks of answers that a write fails on, once or for good: what stands
// before the report is the blocks written before, or what the system took
// of the failed one; the report names the statement that began the block,
// as a run without blocks does when that statement's write fails.
TEST(ErrorStop, BufferedBlocksThatCannotBeWritten) {
  constexpr StreamModes kBuffered{.buffered = true, .line_buffered = false};
  constexpr std::size_t kBlock = 65536;
  std::string input;
  for (int n = 1; n <= 10000; ++n) {
    input += std::to_string(n) + " " + std::to_string(n + 3) + "\n";
  }
  const std::vector<fake::Read> reads = {{input}};
  const std::string answers = run_loop(reads).output;
  ASSERT_GT(answers.size(), 2 * kBlock);
  // The statement that the byte at `at` belongs to: an answer runs from the
  // last space of its line.
  const auto statement_at = [&](std::size_t at) {
    const std::size_t line_end = answers.find('\r', at);
    return at >= answers.rfind(' ', line_end) ? "00401040" : "00401030";
  };
  const std::string short_write = said("standard output: short write");
  struct Case {
    const char* name;
    fake::OutputScript output;
    std::size_t standing;  // bytes of the answers before the report
  };
  const Case cases[] = {
      {"the first block's write takes nothing", {.failing_call = 1}, 0},
      {"the second block's write takes nothing", {.failing_call = 2}, kBlock},
      {"the third block's write takes nothing", {.failing_call = 3}, 2 * kBlock},
      // 66 calls for the first block, three more of the second.
      {"short writes, then one that takes nothing",
       {.per_call = 1000, .failing_call = 70},
       kBlock + 3000},
  };
  for (const Case& c : cases) {
    const LoopRun run = run_loop(reads, c.output, false, kBuffered);
    const std::string report = expected_report(101, statement_at(c.standing / kBlock * kBlock));
    EXPECT_TRUE(run.output == answers.substr(0, c.standing) + report)
        << c.name << ": " << run.output.size() << " bytes";
    EXPECT_EQ(run.status, 101) << c.name;
    EXPECT_EQ(run.errors, short_write) << c.name;
  }
  // An output that takes no more: the report goes to standard error.
  const std::size_t room = kBlock + kBlock / 2;
  const LoopRun full = run_loop(reads, {.capacity = room}, false, kBuffered);
  EXPECT_TRUE(full.output == answers.substr(0, room)) << full.output.size() << " bytes";
  EXPECT_EQ(full.status, 101);
  EXPECT_EQ(full.errors, expected_report(101, statement_at(kBlock)) + short_write);
  // The first write failing once: the same as without blocks.
  for (const std::string& small : {"1 10\n"s, "1 10\n2 3\n5 x\n"s}) {
    const std::vector<fake::Read> once = {{small}};
    const LoopRun plain = run_loop(once, {.failing_call = 1});
    const LoopRun run = run_loop(once, {.failing_call = 1}, false, kBuffered);
    EXPECT_EQ(run.output, plain.output) << small;
    EXPECT_EQ(run.status, plain.status) << small;
    EXPECT_EQ(run.errors, plain.errors) << small;
  }
  // A stop for another cause keeps its number when the block goes first.
  const LoopRun bad = run_loop(std::vector<fake::Read>{{"1 10\n2 3\n5 x\n"}}, {}, false, kBuffered);
  EXPECT_EQ(bad.output, "1 10 20\r\n2 3 8\r\n" + expected_report(106, "00401020"));
  EXPECT_EQ(bad.status, 106);
  // A read that fails: whole answer lines before its report.
  const LoopRun failed_read =
      run_loop(std::vector<fake::Read>{{"1 10\n2 "}, {"3\n"}, {"", 161}}, {}, false, kBuffered);
  EXPECT_EQ(failed_read.output, "1 10 20\r\n2 3 8\r\n" + expected_report(161, "00401010"));
  EXPECT_EQ(failed_read.status, 161);
}

}  // namespace
}  // namespace cyclemax
