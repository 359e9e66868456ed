#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "expected_report.h"
#include "reference.h"
#include "run_binary.h"
#include "warned_cases.h"

namespace cyclemax::testing {
namespace {

using namespace std::string_literals;

struct AnswerCase {
  const char* name;
  std::string input;
  std::string output;
};

// Whole outputs are long: name the first byte that differs.
void expect_same_bytes(const std::string& actual, const std::string& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  EXPECT_TRUE(actual == expected)
      << "first difference at byte "
      << std::distance(actual.begin(),
                       std::mismatch(actual.begin(), actual.end(), expected.begin()).first);
}

// The call a program waiting for its input is held in.
#ifdef SYS_poll
constexpr long kPollCall = SYS_poll;
#else
constexpr long kPollCall = SYS_ppoll;
#endif
// Lines meant for people end as the system's own tools expect.
std::string user_line_end() { return under_wine() ? "\r\n" : "\n"; }

// The line on standard error that says where and why a run stopped.
std::string said(const std::string& text) { return "cyclemax: " + text + user_line_end(); }

std::string repeated(const std::string& text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) {
    all += text;
  }
  return all;
}

constexpr const char* kEndTest = "00401010";
constexpr const char* kRead = "00401020";
constexpr const char* kEcho = "00401030";

// A run of 10000 starting numbers alone: more lines than any pipe holds.
void pairs_one_to_ten_thousand(std::string& input, std::string& expected) {
  for (int n = 1; n <= 10000; ++n) {
    const std::string pair = std::to_string(n) + " " + std::to_string(n);
    input += pair + "\n";
    expected += pair + " " + std::to_string(reference_answer(n, n)) + "\r\n";
  }
}

// Each source under each way of reading and writing: the answers are the
// same bytes.
class Answers : public ::testing::TestWithParam<std::tuple<Source, std::vector<std::string>>> {
 protected:
  static Outcome run(const std::string& input) {
    return run_cyclemax(input, std::get<0>(GetParam()), Sink::pipe, std::get<1>(GetParam()));
  }
};

TEST_P(Answers, PairsGiveTheirLines) {
  const AnswerCase cases[] = {
      {"empty input", "", ""},
      {"end mark first",
       "\x1A"
       "1 10\n",
       ""},
      {"end mark after a pair",
       "1 10\n\x1A"
       "2 3\n",
       "1 10 20\r\n"},
      {"small ranges", "1 10\n100 200\n201 210\n1 1\n22 22\n",
       "1 10 20\r\n100 200 125\r\n201 210 89\r\n1 1 1\r\n22 22 16\r\n"},
      // Across the buffer's edge, to its end or to whitespace, a token of
      // 255 characters is whole.
      {"longest token to the end", "1 " + std::string(254, '0') + "7", "1 7 17\r\n"},
      {"longest token to a line end", "1 " + std::string(254, '0') + "7\n", "1 7 17\r\n"},
      {"spacing after a pair", "1 10 \t \n22 22\t\r\n", "1 10 20\r\n22 22 16\r\n"},
      {"reversed pair keeps its order", "10 1\n", "10 1 20\r\n"},
      {"pair over two lines", "1\n10\n", "1 10 20\r\n"},
      {"no line end at the end", "1 10", "1 10 20\r\n"},
      {"every line end", "1 10\r100 200\r\n201 210\n22 22",
       "1 10 20\r\n100 200 125\r\n201 210 89\r\n22 22 16\r\n"},
      {"tabs and spaces", "\t 1 \t 10 \t\n", "1 10 20\r\n"},
      {"other bases", "$A &1\n%101 +$1F\n", "10 1 20\r\n5 31 112\r\n"},
      {"wide ranges", "900 1000\n1 10000\n1 32767\n26623 26623\n",
       "900 1000 174\r\n1 10000 262\r\n1 32767 308\r\n26623 26623 308\r\n"},
      {"numbers that are their value however written", "+7 007\n$1F %101\n&17 +0001\n",
       "7 7 17\r\n31 5 112\r\n15 1 20\r\n"},
  };
  for (const AnswerCase& c : cases) {
    const Outcome outcome = run(c.input);
    EXPECT_EQ(outcome.output, c.output) << c.name;
    EXPECT_EQ(outcome.exit_status, 0) << c.name;
    EXPECT_EQ(outcome.errors, "") << c.name;
  }
}

TEST_P(Answers, ManyPairsAcrossBufferBoundaries) {
  std::string input;
  std::string expected;
  for (int i = 1; i <= 400; ++i) {
    const int a = (i * 7919) % 10000 + 1;
    const int b = a + i % 37;
    input += std::to_string(a) + (i % 3 == 0 ? "\r\n" : " ") + std::to_string(b) +
             (i % 2 == 0 ? "\n" : "\r\n");
    expected += std::to_string(a) + " " + std::to_string(b) + " " +
                std::to_string(reference_answer(a, b)) + "\r\n";
  }
  const Outcome outcome = run(input);
  EXPECT_EQ(outcome.output, expected);
  EXPECT_EQ(outcome.exit_status, 0);
}

INSTANTIATE_TEST_SUITE_P(Input, Answers,
                         ::testing::Combine(::testing::Values(Source::file, Source::pipe,
                                                              Source::socket, Source::dripped_pipe),
                                            ::testing::ValuesIn(stream_modes())),
                         [](const auto& info) {
                           std::string name = source_name(std::get<0>(info.param));
                           for (const std::string& argument : std::get<1>(info.param)) {
                             for (const char c : argument) {
                               name += c == '-' ? '_' : c;
                             }
                           }
                           return name;
                         });

class Warnings : public ::testing::TestWithParam<Source> {};

TEST_P(Warnings, TellEachKindWhereItIsMetThenCountTheRest) {
  for (const warned::WarnedCase& c : warned::warned_cases()) {
    const Outcome run = run_cyclemax(c.input, GetParam());
    expect_same_bytes(run.output, c.output);
    EXPECT_EQ(run.exit_status, c.status) << c.name;
    EXPECT_EQ(run.errors, c.errors) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Input, Warnings, ::testing::Values(Source::file, Source::pipe),
                         [](const auto& info) { return std::string(source_name(info.param)); });

// Every kind of warning, and a count, at lines and columns just below
// 10000 and with quoted texts of 20 characters: each line fits 80 columns.
// --wide holds numbers in 64 bits, in every way of reading and writing:
// the echo is the number as held, the answer computed, and a number beyond
// 64 bits stops the run as out of range.
TEST(EndToEnd, WideNumbersAreHeldInSixtyFourBits) {
  const struct {
    const char* input;
    const char* output;
    int status;
  } cases[] = {
      {"1 1000000\n", "1 1000000 525\r\n", 0},
      {"100000 1\n1 10\n", "100000 1 351\r\n1 10 20\r\n", 0},
      {"$FFFFFFFFFFFFFFFF 3\n", "-1 3 8\r\n", 0},
      {"1000000000000 1000000000010\n", "1000000000000 1000000000010 297\r\n", 0},
      {"9223372036854775807 9223372036854775806\n",
       "9223372036854775807 9223372036854775806 863\r\n", 0},
      {"-9223372036854775808 -1\n", "-9223372036854775808 -1 1\r\n", 0},
      {"9223372036854775808 1\n", "", 106},
  };
  for (const std::vector<std::string>& mode : stream_modes()) {
    std::vector<std::string> arguments = mode;
    arguments.emplace_back("--wide");
    for (const auto& c : cases) {
      const Outcome run = run_cyclemax(c.input, Source::file, Sink::pipe, arguments);
      EXPECT_EQ(run.exit_status, c.status) << mode_name(arguments) << ": " << c.input;
      if (c.status == 0) {
        EXPECT_EQ(run.output, c.output) << mode_name(arguments) << ": " << c.input;
      } else {
        EXPECT_EQ(run.errors,
                  "cyclemax: standard input:1:1: '9223372036854775808' is out of range" +
                      user_line_end());
      }
    }
  }
}

TEST(EndToEnd, WarningsFitEightyColumns) {
  std::string input;
  for (int line = 1; line < 9997; ++line) {
    input += "1 1\n";
  }
  input += std::string(9700, ' ') + "$" + std::string(253, '0') + "15\n";
  input += std::string(9950, ' ') + "-1 $0000000000000018000 abcdefghijklmnopqrst\n";
  input += "-7\n";
  const Outcome run = run_cyclemax(input, Source::file);
  EXPECT_EQ(run.exit_status, 0);
  std::size_t lines = 0;
  for (std::size_t at = 0; at < run.errors.size();) {
    const std::size_t end = run.errors.find(user_line_end(), at);
    ASSERT_NE(end, std::string::npos);
    EXPECT_LE(end - at, 80U) << run.errors.substr(at, end - at);
    at = end + user_line_end().size();
    ++lines;
  }
  // A split token, a number held and the note on --wide, text dropped, a
  // range below 1, a number missing, and the count of the second range
  // below 1.
  EXPECT_EQ(lines, 7U) << run.errors;
}

// Where standard output fails, the warnings met before stand; the stop adds
// its lines, the note of the failed write last, unless the reader has gone.
TEST(EndToEnd, WarningsBesideAFailedWrite) {
  const std::string full_text = under_wine() ? "Disk full" : "No space left on device";
  const std::string first_warnings = warned::held("1:1", "100000", "-31072");
  Outcome run = run_cyclemax("100000 100000\n", Source::file, Sink::full);
  EXPECT_EQ(run.exit_status, 101);
  EXPECT_EQ(run.errors, first_warnings + expected_report(101, kEcho) +
                            warned::counted("1 more number was held in 16 bits, at line 1") +
                            said("standard output: " + full_text));
  run = run_cyclemax("100000 100000\n", Source::file, Sink::broken_pipe);
  EXPECT_EQ(run.exit_status, 101);
  EXPECT_EQ(run.errors, first_warnings);
}

TEST(EndToEnd, FailuresEndTheRunWithTheirNumber) {
  struct Case {
    const char* name;
    std::string input;
    Source source;
    Sink sink;
    std::string output;
    int status;
    // The report when it could not reach standard output, then the line
    // that says where and why.
    std::string errors;
    bool under_wine_too = true;
  };
  // Under Wine, a closed descriptor and a directory both read as error 1
  // (an invalid function). Windows itself gives 6 for an invalid handle and
  // will not start a process on a directory at all; the code is not bent.
  // Wine reads an I/O error as a device that is not ready (21, so 152).
  const bool wine = under_wine();
  const int closed_input = wine ? 1 : 6;
  const int directory_input = wine ? 1 : 5;
  const int hung_up_input = wine ? 152 : 161;
  // The system's own words, as each system has them (under Wine, its
  // words for the numbers above).
  const std::string closed_input_text = wine ? "Invalid function" : "Bad file descriptor";
  const std::string directory_text = wine ? "Invalid function" : "Is a directory";
  const std::string hung_up_text = wine ? "Not ready" : "Input/output error";
  const std::string write_only_text = wine ? "Invalid handle" : "Bad file descriptor";
  const std::string closed_output_text = wine ? "Invalid handle" : "Bad file descriptor";
  const std::string full_text = wine ? "Disk full" : "No space left on device";
  // Reading a socket connected to nothing is an invalid argument (22); Wine
  // gives the Windows number for an invalid parameter (87). Neither is listed.
  const int unconnected_input = wine ? 87 : 22;
  const std::string unconnected_text = wine ? "Invalid parameter" : "Invalid argument";
  const std::string echo_failed = expected_report(101, kEcho);
  const std::string in = "standard input:";
  const std::string ends = ": the input ends where a number should follow";
  // 252 bytes: the token after them lies across the first refill.
  const std::string up_to_refill = "1 2\n" + std::string(248, ' ');
  const Case cases[] = {
      {"bad number", "1 10\n1 x\n", Source::pipe, Sink::pipe,
       "1 10 20\r\n" + expected_report(106, kRead), 106, said(in + "2:3: 'x' is not a number")},
      {"empty line after the last pair", "1 10\n\n", Source::file, Sink::pipe,
       "1 10 20\r\n" + expected_report(106, kRead), 106,
       said(in + "2: the input ends with a blank line, where a pair should begin")},
      {"second number missing", "1", Source::file, Sink::pipe, expected_report(106, kRead), 106,
       said(in + "1" + ends)},
      {"second number missing on a later line", "1 10\r\n\r\n5", Source::pipe, Sink::pipe,
       "1 10 20\r\n" + expected_report(106, kRead), 106, said(in + "3" + ends)},
      {"decimal beyond 32 bits", "1 2147483648\n", Source::file, Sink::pipe,
       expected_report(106, kRead), 106,
       said(in + "1:3: '2147483648' is out of range; --wide takes numbers up to 64 bits")},
      // 0x1A and NUL are bytes of a token like any other but whitespace.
      {"end mark right after the second number", "1 10\x1A\n2 3\n", Source::pipe, Sink::pipe,
       expected_report(106, kRead), 106, said(in + "1:3: '10\\x1A' is not a number")},
      {"end mark between the numbers", "1 \x1A 10\n", Source::pipe, Sink::pipe,
       expected_report(106, kRead), 106, said(in + "1:3: '\\x1A' is not a number")},
      {"end mark after whitespace at a line's start", "1 10\n \x1A\n", Source::pipe, Sink::pipe,
       "1 10 20\r\n" + expected_report(106, kRead), 106, said(in + "2:2: '\\x1A' is not a number")},
      {"NUL inside a number",
       "1 1\0"
       "0\n"s,
       Source::pipe, Sink::pipe, expected_report(106, kRead), 106,
       said(in + "1:3: '1\\x000' is not a number")},
      {"NUL between the numbers", "1 \0 10\n"s, Source::pipe, Sink::pipe,
       expected_report(106, kRead), 106, said(in + "1:3: '\\x00' is not a number")},
      {"bad number across a refill", up_to_refill + "5 abcd\n", Source::file, Sink::pipe,
       "1 2 2\r\n" + expected_report(106, kRead), 106, said(in + "2:251: 'abcd' is not a number")},
      {"bad number after a CR LF split by a refill", "1 2" + std::string(252, ' ') + "\r\n3 4\rx\n",
       Source::pipe, Sink::pipe, "1 2 2\r\n3 4 8\r\n" + expected_report(106, kRead), 106,
       said(in + "3:1: 'x' is not a number")},
      {"long bad number, cut", "1 2\n3 -" + std::string(50, '9') + "\xE9\n", Source::pipe,
       Sink::pipe, "1 2 2\r\n" + expected_report(106, kRead), 106,
       said(in + "2:3: '-" + std::string(39, '9') + "'... is not a number")},
      {"bad number's odd bytes", "7 \x01'\\\xC3\xA9~\n", Source::pipe, Sink::pipe,
       expected_report(106, kRead), 106,
       said(in + "1:3: '\\x01\\x27\\x5C\\xC3\\xA9~' is not a number")},
      {"standard input closed", "", Source::closed, Sink::pipe,
       expected_report(closed_input, kEndTest), closed_input,
       said("standard input: " + closed_input_text)},
      {"standard input a directory", "", Source::directory, Sink::pipe,
       expected_report(directory_input, kEndTest), directory_input,
       said("standard input: " + directory_text)},
      // The report goes to standard error, and the line tells the read's
      // failure, not the report's.
      {"standard input a directory, standard output full", "", Source::directory, Sink::full, "",
       directory_input,
       expected_report(directory_input, kEndTest) + said("standard input: " + directory_text)},
      {"standard output closed", "1 10\n", Source::file, Sink::closed, "", 101,
       echo_failed + said("standard output: " + closed_output_text)},
      {"standard output full", "1 10\n", Source::file, Sink::full, "", 101,
       echo_failed + said("standard output: " + full_text)},
      {"standard output full after a bad number", "1 x\n", Source::file, Sink::full, "", 106,
       expected_report(106, kRead) + said(in + "1:3: 'x' is not a number")},
      // A reader that has gone wants nothing more, as with any filter.
      {"reader of the output gone", "1 10\n", Source::file, Sink::broken_pipe, "", 101, ""},
      {"reader of the output gone after a bad number", "1 x\n", Source::file, Sink::broken_pipe, "",
       106, ""},
      {"standard input open only for writing", "", Source::write_only, Sink::pipe,
       expected_report(6, kEndTest), 6, said("standard input: " + write_only_text)},
      // A read error the numbering does not list keeps its own number; one
      // numbered 0 would pass for no failure.
      {"standard input a socket connected to nothing", "", Source::lone_socket, Sink::pipe,
       expected_report(unconnected_input, kEndTest), unconnected_input,
       said("standard input: " + unconnected_text)},
      // After a bad token the rest of its line is left alone: the report
      // comes while the input still goes on, for ever or held open past
      // the first 256 bytes.
      {"bad token on a line of NUL bytes that never ends", "", Source::endless_zeros, Sink::pipe,
       expected_report(106, kRead), 106,
       said("standard input:1:1: '" + repeated("\\x00", 40) + "'... is not a number")},
      {"bad token on a line that is still open", "x" + std::string(300, ' '), Source::open_pipe,
       Sink::pipe, expected_report(106, kRead), 106,
       said("standard input:1:1: 'x' is not a number")},
      {"standard input a terminal whose other end has closed", "", Source::hung_up_terminal,
       Sink::pipe, expected_report(hung_up_input, kEndTest), hung_up_input,
       said("standard input: " + hung_up_text)},
      // The failed read comes first and is the one reported, at the read
      // statement whose line it cut; nothing of that pair is echoed. Wine
      // fails the first read of a hung-up terminal and drops what it held.
      {"terminal hangs up in the rest of a line", "1 2 junk", Source::hung_up_terminal, Sink::pipe,
       expected_report(161, kRead), 161,
       said("stdin:1:5: warning: 'junk' dropped past the pair") +
           said("standard input: Input/output error"),
       false},
      {"terminal hangs up after a bad number", "1 x", Source::hung_up_terminal, Sink::pipe,
       expected_report(161, kRead), 161, said("standard input: Input/output error"), false},
      {"terminal hangs up after a whole line", "1 2\n", Source::hung_up_terminal, Sink::pipe,
       "1 2 2\r\n" + expected_report(161, kEndTest), 161,
       said("standard input: Input/output error"), false},
      // The limit lets 12 bytes out: the first line and 3 bytes of the echo.
      // A file-size limit would also stop Wine writing its own files, so the
      // row cannot run under it.
      {"file-size limit reached", "1 10\n100 200\n", Source::file, Sink::size_limited,
       "1 10 20\r\n100", 101, echo_failed + said("standard output: File too large"), false},
  };
  // The same bytes under every way of reading and writing: these outputs
  // are all within one block.
  for (const std::vector<std::string>& mode : stream_modes()) {
    for (const Case& c : cases) {
      if (!c.under_wine_too && under_wine()) {
        continue;
      }
      const std::string name = std::string(c.name) + ", " + mode_name(mode);
      Outcome run;
      try {
        run = run_cyclemax(c.input, c.source, c.sink, mode);
      } catch (const std::runtime_error& failure) {  // a run that never ends, above all
        ADD_FAILURE() << name << ": " << failure.what();
        continue;
      }
      EXPECT_EQ(run.output, c.output) << name;
      EXPECT_EQ(run.signal, 0) << name;
      EXPECT_EQ(run.exit_status, c.status) << name;
      EXPECT_EQ(run.errors, c.errors) << name;
    }
  }
}

// Every 16-bit number as a pair of its own: each ends, and each positive one
// gets the length the plain 64-bit walk gives.
TEST(EndToEnd, EverySixteenBitNumberAlone) {
  std::string input;
  std::string expected;
  for (int n = -32768; n <= 32767; ++n) {
    const std::string text = std::to_string(n);
    const std::string pair = std::string(text).append(" ").append(text);
    input.append(pair).append("\n");
    const int length = n >= 1 ? reference_cycle_length(static_cast<std::uint64_t>(n)) : 1;
    expected.append(pair).append(" ").append(std::to_string(length)).append("\r\n");
  }
  const Outcome run = run_cyclemax(input, Source::pipe);
  EXPECT_EQ(run.exit_status, 0);
  expect_same_bytes(run.output, expected);
}

// Random pairs anywhere in 16 bits, each asked once as drawn and once the
// other way round, later in the same run: neither the order of its numbers
// nor the pairs before it change a pair's answer.
TEST(EndToEnd, RandomPairsInOneRun) {
  // The same pairs on every run, so a failure comes back.
  std::mt19937 rng(1220);  // NOLINT(cert-msc32-c,cert-msc51-cpp)
  std::uniform_int_distribution<int> any(-32768, 32767);
  constexpr std::size_t kDrawn = 1500;
  std::vector<std::pair<int, int>> pairs;
  pairs.reserve(2 * kDrawn);
  for (std::size_t i = 0; i < kDrawn; ++i) {
    pairs.emplace_back(any(rng), any(rng));
  }
  for (std::size_t i = 0; i < kDrawn; ++i) {
    pairs.emplace_back(pairs[i].second, pairs[i].first);
  }
  std::string input;
  std::string expected;
  for (const auto& [a, b] : pairs) {
    const std::string pair = std::to_string(a) + " " + std::to_string(b);
    input += pair + "\n";
    expected += pair + " " + std::to_string(reference_answer(a, b)) + "\r\n";
  }
  const Outcome run = run_cyclemax(input, Source::pipe);
  EXPECT_EQ(run.exit_status, 0);
  expect_same_bytes(run.output, expected);
}

TEST(EndToEnd, NonBlockingInputIsWaitedFor) {
  const Outcome run = run_cyclemax("1 10\n22 22\n", Source::nonblocking_pipe);
  EXPECT_EQ(run.output, "1 10 20\r\n22 22 16\r\n");
  EXPECT_EQ(run.exit_status, 0);
}

// A reset comes after every byte the peer sent: those are read and answered,
// and the reset then ends the input as a close would. Wine reports the reset
// as a failed read (233) in the refill that gathers those bytes, so the run
// stops at the first read statement; Windows, too, counts only a broken pipe
// as the end.
TEST(EndToEnd, ResetConnectionEndsTheInput) {
  struct Case {
    const char* name;
    std::string input;
    std::string output;
    int status;
  };
  const Case cases[] = {
      {"whole pairs", "1 10\n2 3\n", "1 10 20\r\n2 3 8\r\n", 0},
      {"last pair without line end", "1 10\n22 22", "1 10 20\r\n22 22 16\r\n", 0},
      {"pair cut by the reset", "1 10\n2", "1 10 20\r\n" + expected_report(106, kRead), 106},
  };
  for (const Case& c : cases) {
    const Outcome run = run_cyclemax(c.input, Source::reset_socket);
    EXPECT_EQ(run.output, under_wine() ? expected_report(233, kRead) : c.output) << c.name;
    EXPECT_EQ(run.exit_status, under_wine() ? 233 : c.status) << c.name;
  }
}

// The output pipe fills long before its reader starts: the rest is waited
// for, not dropped or reported.
TEST(EndToEnd, NonBlockingOutputIsWaitedFor) {
  std::string input;
  std::string expected;
  pairs_one_to_ten_thousand(input, expected);
  ASSERT_GT(expected.size(), 64U * 1024U);
  const Outcome run = run_cyclemax(input, Source::file, Sink::nonblocking_pipe);
  EXPECT_EQ(run.exit_status, 0);
  expect_same_bytes(run.output, expected);
}

// The program on an input that the test writes piece by piece and keeps
// open, so that what it has answered so far can be seen.
class ProgramOnOpenInput {
 public:
  ProgramOnOpenInput() = default;
  ProgramOnOpenInput(const ProgramOnOpenInput&) = delete;
  ProgramOnOpenInput& operator=(const ProgramOnOpenInput&) = delete;

  ~ProgramOnOpenInput() {
    close_input();
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (drain_ >= 0) {
      ::close(drain_);
    }
    if (errors_ >= 0) {
      ::close(errors_);
    }
  }

  // Standard error stays the tests' own unless `errors_apart`: then it is a
  // pipe of its own, read with take_errors.
  ::testing::AssertionResult start(Source source, const std::vector<std::string>& arguments = {},
                                   bool errors_apart = false) {
    prepare_test_process();
    int in[2];
    int out[2];
    int err[2] = {-1, -1};
    const int made =
        source == Source::socket ? ::socketpair(AF_UNIX, SOCK_STREAM, 0, in) : ::pipe(in);
    if (made != 0 || ::pipe(out) != 0 || (errors_apart && ::pipe(err) != 0)) {
      return ::testing::AssertionFailure() << "pipe";
    }
    if (source == Source::nonblocking_pipe) {
      ::fcntl(in[0], F_SETFL, ::fcntl(in[0], F_GETFL) | O_NONBLOCK);
    }
    std::vector<std::string> command = program_command(arguments);
    const std::vector<char*> argv = argument_vector(command);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      if (errors_apart) {
        ::dup2(err[1], 2);
      }
      for (int fd = 3; fd < 64; ++fd) {
        ::close(fd);
      }
      exec_program(argv.data());
    }
    ::close(in[0]);
    ::close(out[1]);
    if (errors_apart) {
      ::close(err[1]);
      errors_ = err[0];
    }
    feed_ = in[1];
    drain_ = out[0];
    ::fcntl(drain_, F_SETFL, ::fcntl(drain_, F_GETFL) | O_NONBLOCK);
    if (pid_ < 0) {
      return ::testing::AssertionFailure() << "fork";
    }
    return ::testing::AssertionSuccess();
  }

  [[nodiscard]] pid_t pid() const { return pid_; }

  void send(const std::string& bytes) const {
    ASSERT_EQ(::write(feed_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  void close_input() {
    if (feed_ >= 0) {
      ::close(feed_);
      feed_ = -1;
    }
  }

  // What arrives within `wait`, or until `wanted` bytes have; the output's
  // end also stops it.
  std::string take(std::chrono::milliseconds wait, std::size_t wanted = SIZE_MAX) {
    return take_from(drain_, wait, [&](const std::string& seen) { return seen.size() >= wanted; });
  }
  // What arrives on standard error within `wait`, or until a line end has.
  std::string take_errors_line(std::chrono::milliseconds wait) {
    return take_from(errors_, wait,
                     [](const std::string& seen) { return seen.find('\n') != std::string::npos; });
  }

  // The exit status, or -1 when the program was killed or still runs after
  // 30 seconds.
  int wait_for_exit() {
    int status = 0;
    bool ended = false;
    for (int tries = 0; tries < 3000 && !ended; ++tries) {
      ended = ::waitpid(pid_, &status, WNOHANG) == pid_;
      if (!ended) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
    if (!ended) {
      return -1;
    }
    pid_ = -1;
    signal_ = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // The signal that ended the program, once wait_for_exit saw it end.
  [[nodiscard]] int ended_by_signal() const { return signal_; }

 private:
  template <typename Enough>
  static std::string take_from(int& from, std::chrono::milliseconds wait, Enough enough) {
    std::string seen;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (!enough(seen) && from >= 0 && std::chrono::steady_clock::now() < deadline) {
      pollfd entry{from, POLLIN, 0};
      if (::poll(&entry, 1, 20) <= 0) {
        continue;
      }
      char chunk[512];
      const ssize_t n = ::read(from, chunk, sizeof chunk);
      if (n > 0) {
        seen.append(chunk, static_cast<std::size_t>(n));
      } else if (n == 0) {
        ::close(from);
        from = -1;
      }
    }
    return seen;
  }

  pid_t pid_ = -1;
  int feed_ = -1;
  int drain_ = -1;
  int errors_ = -1;
  int signal_ = 0;
};

// Input that is not a terminal is taken 256 bytes at a time: while the
// writer holds the input open, nothing is answered until 256 bytes have
// come, and a shorter last piece only when the input is closed.
TEST(EndToEnd, OpenInputIsAnsweredWhenFullOrClosed) {
  using std::chrono::milliseconds;
  // Long enough for an answer that is due to arrive; a start under an
  // emulator takes longer.
  const milliseconds settle(under_wine() ? 3000 : 300);
  const milliseconds deadline(30000);
  // A non-blocking input is waited for with the writer still there, so no
  // hang-up wakes the wait; it is empty when the program first reads it.
  // Not under Wine, where the wait is the emulator's, out of the test's sight.
  std::vector<Source> sources = {Source::pipe, Source::socket};
  if (program_runner().empty()) {
    sources.push_back(Source::nonblocking_pipe);
  }
  for (const Source source : sources) {
    SCOPED_TRACE(source_name(source));
    ProgramOnOpenInput program;
    ASSERT_TRUE(program.start(source));
    if (source == Source::nonblocking_pipe) {
      ASSERT_TRUE(held_in_call(program.pid(), kPollCall, -1, deadline))
          << "the program never waited for its input";
    }

    // The first 255 bytes: one line padded out; its answer waits for byte 256.
    program.send("1 10" + std::string(250, ' ') + "\n");
    EXPECT_EQ(program.take(settle), "");
    program.send("2");
    EXPECT_EQ(program.take(deadline, 9), "1 10 20\r\n");

    // The same again, once the program has shown it runs.
    program.send(" 3" + std::string(253, ' '));
    EXPECT_EQ(program.take(settle), "");
    program.send("\n");
    EXPECT_EQ(program.take(deadline, 7), "2 3 8\r\n");

    // One short line: answered only when the input ends.
    program.send("5 6\n");
    EXPECT_EQ(program.take(settle), "");
    program.close_input();
    EXPECT_EQ(program.take(deadline), "5 6 9\r\n");
    EXPECT_EQ(program.wait_for_exit(), 0);
  }
}

// Asked for by name, a pipe is read as a terminal is: each line is answered
// before the next is sent, the writer still there. Together with
// --buffered the answers go as each is made, too; --buffered alone holds
// them until the input ends.
TEST(EndToEnd, LineBufferedPipeIsAnsweredLineByLine) {
  using std::chrono::milliseconds;
  // Far above any machine's noise: an answer that is due comes in
  // microseconds, and the wait ends as soon as it has.
  const milliseconds bound(30000);
  const milliseconds settle(under_wine() ? 3000 : 300);
  const std::pair<std::string, std::string> lines[] = {
      {"1 10\n", "1 10 20\r\n"},
      {"100 200\r\n", "100 200 125\r\n"},
      {"  22\t22\n", "22 22 16\r\n"},
      {"$A &1\n", "10 1 20\r\n"},
  };
  for (const Source source : {Source::pipe, Source::socket}) {
    for (const std::vector<std::string>& mode : std::vector<std::vector<std::string>>{
             {"--line-buffered"}, {"--buffered", "--line-buffered"}, {"--l"}}) {
      SCOPED_TRACE(std::string(source_name(source)) + ", " + mode_name(mode));
      ProgramOnOpenInput program;
      ASSERT_TRUE(program.start(source, mode));
      for (const auto& [line, answer] : lines) {
        program.send(line);
        // One answer missing would hold every later one to the bound.
        ASSERT_EQ(program.take(bound, answer.size()), answer) << line;
      }
      program.close_input();
      EXPECT_EQ(program.take(bound), "");
      EXPECT_EQ(program.wait_for_exit(), 0);
    }
    SCOPED_TRACE(std::string(source_name(source)) + ", --buffered");
    ProgramOnOpenInput program;
    ASSERT_TRUE(program.start(source, {"--buffered"}));
    std::string answers;
    for (const auto& [line, answer] : lines) {
      program.send(line);
      answers += answer;
    }
    EXPECT_EQ(program.take(settle), "");
    program.close_input();
    EXPECT_EQ(program.take(bound), answers);
    EXPECT_EQ(program.wait_for_exit(), 0);
  }
}

// The program started on a pipe whose write end stays open, `input` in it,
// and sent `signal` once it waits for more; with `ignored`, it starts with
// that signal ignored, as a job a shell puts in the background does, and
// the input is closed after the signal.
Outcome interrupt_waiting(const std::string& input, const std::vector<std::string>& arguments,
                          int signal, bool nonblocking, bool ignored = false,
                          bool output_full = false) {
  prepare_test_process();
  Outcome outcome;
  int in[2];
  int out[2];
  int err[2];
  if (::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(err) != 0) {
    ADD_FAILURE() << "pipe";
    return outcome;
  }
  if (nonblocking) {
    ::fcntl(in[0], F_SETFL, ::fcntl(in[0], F_GETFL) | O_NONBLOCK);
  }
  // With `output_full`, the program's first write waits for room.
  std::size_t filler = 0;
  if (output_full) {
    ::fcntl(out[1], F_SETFL, ::fcntl(out[1], F_GETFL) | O_NONBLOCK);
    const std::string chunk(4096, '.');
    ssize_t n = 0;
    while ((n = ::write(out[1], chunk.data(), chunk.size())) > 0) {
      filler += static_cast<std::size_t>(n);
    }
    ::fcntl(out[1], F_SETFL, ::fcntl(out[1], F_GETFL) & ~O_NONBLOCK);
  }
  std::vector<std::string> command = program_command(arguments);
  const std::vector<char*> argv = argument_vector(command);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    for (int fd = 3; fd < 64; ++fd) {
      ::close(fd);
    }
    if (ignored) {
      (void)::signal(signal, SIG_IGN);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    exec_program(argv.data());
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  EXPECT_EQ(::write(in[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
  const long wait_call = output_full ? SYS_write : nonblocking ? kPollCall : SYS_read;
  const int waiting_on = output_full ? 1 : nonblocking ? -1 : 0;
  EXPECT_TRUE(held_in_call(pid, wait_call, waiting_on, std::chrono::seconds(20)))
      << "the program never waited";
  ::kill(pid, signal);
  if (ignored) {
    // It reads on; the end of its input ends it.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ::close(in[1]);
  }
  const auto drain = [](int fd) {
    std::string taken;
    char chunk[4096];
    ssize_t n = 0;
    while ((n = ::read(fd, chunk, sizeof chunk)) > 0) {
      taken.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return taken;
  };
  outcome.output = drain(out[0]).substr(filler);
  outcome.errors = drain(err[0]);
  if (!ignored) {
    ::close(in[1]);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  outcome.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return outcome;
}

// A request to terminate, or an interrupt, while the program waits on a
// pipe, in each mode: the answers held go out, then the first warnings not
// yet told and the counts so far, and the program ends by the signal. Not
// under Wine, which gives no signal's status, nor under an emulator, whose
// wait cannot be seen.
// An interrupt stops a wide range at once: what was written stands (the
// echo goes before the work), no answer follows, and the run ends by the
// signal, where the range would take days.
// On one thread and on several, with the answer before it kept: the run
// ends as the signal ends it, at once, and gives no answer.
TEST(EndToEnd, InterruptStopsAWideRange) {
  if (!program_runner().empty()) {
    GTEST_SKIP() << "an emulator's signals are its own";
  }
  for (const std::string jobs : {"1", "3"}) {
    for (const int signal : {SIGINT, SIGTERM}) {
      ProgramOnOpenInput program;
      ASSERT_TRUE(program.start(Source::pipe, {"--wide", "--jobs", jobs}));
      program.send("1 10\n1 1000000000000000\n");
      // The input ends there, so the first refill takes it all.
      program.close_input();
      const std::string shown = "1 10 20\r\n1 1000000000000000";
      ASSERT_EQ(program.take(std::chrono::seconds(20), shown.size()), shown);
      const auto sent = std::chrono::steady_clock::now();
      ::kill(program.pid(), signal);
      EXPECT_EQ(program.wait_for_exit(), -1);
      // Far above the tenth of a second it takes, far below the hours the
      // range would.
      EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(5)) << jobs;
      EXPECT_EQ(program.ended_by_signal(), signal) << "the interrupt did not stop the range";
      EXPECT_EQ(program.take(std::chrono::seconds(1)), "");
    }
  }
}

// Away from a terminal, a query that would run past ten minutes is warned
// of once, soon; nothing else goes to standard error, and the query goes
// on until it is stopped.
TEST(EndToEnd, LongWideQueryIsWarnedOfAwayFromATerminal) {
  if (!program_runner().empty()) {
    GTEST_SKIP() << "an emulator's signals are its own";
  }
  ProgramOnOpenInput program;
  ASSERT_TRUE(program.start(Source::pipe, {"--wide", "--jobs", "1"}, true));
  program.send("1000000000000000 1000100000000000\n");
  program.close_input();
  const std::string warning = program.take_errors_line(std::chrono::seconds(30));
  const std::regex told(
      "cyclemax: stdin:1: warning: this range takes about [0-9]+ "
      "(minutes|hours|days)\n");
  EXPECT_TRUE(std::regex_match(warning, told)) << warning;
  EXPECT_EQ(program.take_errors_line(std::chrono::seconds(1)), "");
  ::kill(program.pid(), SIGTERM);
  EXPECT_EQ(program.wait_for_exit(), -1);
  EXPECT_EQ(program.take(std::chrono::seconds(1)), "1000000000000000 1000100000000000");
}

// A query of a few seconds through pipes: its answer, and nothing on
// standard error, neither progress nor a warning.
TEST(EndToEnd, WideQueryOfSecondsSaysNothingElse) {
  ProgramOnOpenInput program;
  ASSERT_TRUE(program.start(Source::pipe, {"--wide", "--jobs", "1"}, true));
  program.send("1000000000000 1000250000000\n");
  program.close_input();
  const std::string answer = program.take(std::chrono::seconds(120), 32);
  EXPECT_TRUE(std::regex_match(answer, std::regex("1000000000000 1000250000000 [0-9]+\r\n")))
      << answer;
  EXPECT_EQ(program.wait_for_exit(), 0);
  EXPECT_EQ(program.take_errors_line(std::chrono::seconds(1)), "");
}

// The threads of a process, as the system counts them.
int threads_of(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("Threads:")) {
      return std::stoi(line.substr(8));
    }
  }
  return 0;
}

// The most threads of any process whose environment holds `mark`: under
// Wine the program runs in a process of its own, started by the one the
// test started, and the environment goes with it.
int threads_marked(const std::string& mark) {
  int most = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) {
      continue;
    }
    std::ifstream environment(entry.path() / "environ", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(environment)),
                          std::istreambuf_iterator<char>());
    if (all.find(mark + '\0') != std::string::npos) {
      most = std::max(most, threads_of(std::stoi(name)));
    }
  }
  return most;
}

// The threads a wide run starts, by default, with `confine` run in the
// child before the program starts: the caller's and one for each other
// CPU it may use.
int default_threads(const std::function<bool()>& confine,
                    const std::vector<std::string>& options = {}) {
  prepare_test_process();
  int in[2];
  int out[2];
  if (::pipe(in) != 0 || ::pipe(out) != 0) {
    return -1;
  }
  std::vector<std::string> arguments = {"--wide"};
  arguments.insert(arguments.end(), options.begin(), options.end());
  std::vector<std::string> command = program_command(arguments);
  const std::vector<char*> argv = argument_vector(command);
  const std::string mark =
      "CYCLEMAX_TEST_MARK=" + std::to_string(::getpid()) + "-" +
      std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::close(in[1]);
    ::close(out[0]);
    ::putenv(const_cast<char*>(mark.c_str()));  // NOLINT(cppcoreguidelines-pro-type-const-cast)
    if (!confine()) {
      ::_exit(99);
    }
    exec_program(argv.data());
  }
  ::close(in[0]);
  ::close(out[1]);
  const std::string pair = "1 1000000000000000\n";
  EXPECT_EQ(::write(in[1], pair.data(), pair.size()), static_cast<ssize_t>(pair.size()));
  // The input ends there, so the first refill takes it all.
  ::close(in[1]);
  // The echo goes out before the work, and the threads start with it.
  char echo[18];
  EXPECT_EQ(::read(out[0], echo, sizeof echo), static_cast<ssize_t>(sizeof echo));
  // Started right after the echo, before the tables are made: the count
  // once it has held for a tenth of a second.
  int threads = 0;
  for (int tries = 0, held = 0; tries < 200 && held < 5; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const int now = threads_marked(mark);
    held = now == threads ? held + 1 : 0;
    threads = now;
  }
  // Stopped as a user stops it, so that a build that counts its branches
  // writes them.
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
  ::close(out[0]);
  return threads;
}

// By default, as many threads as the CPUs the process may run on: its
// affinity, and fewer where its control group has a quota of CPU time.
TEST(EndToEnd, WideRunsOnTheCpusItMayUse) {
  if (!program_runner().empty() && !under_wine()) {
    GTEST_SKIP() << "an emulator counts threads of its own";
  }
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  ASSERT_EQ(::sched_getaffinity(0, sizeof allowed, &allowed), 0);
  if (CPU_COUNT(&allowed) < 3) {
    GTEST_SKIP() << "fewer than 3 CPUs";
  }
  // Two of the CPUs allowed.
  const auto two_cpus = [&] {
    cpu_set_t chosen;
    CPU_ZERO(&chosen);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu) {
      if (CPU_ISSET(cpu, &allowed)) {
        CPU_SET(cpu, &chosen);
        ++taken;
      }
    }
    return ::sched_setaffinity(0, sizeof chosen, &chosen) == 0;
  };
  // Under Wine, the system's affinity and control groups are Wine's to
  // read; the program's own share of the CPUs it reports is all of them.
  EXPECT_EQ(default_threads([] { return true; }), CPU_COUNT(&allowed));
  // As many as asked for, within the CPUs or past them.
  EXPECT_EQ(default_threads([] { return true; }, {"--jobs", "3"}), 3);
  EXPECT_EQ(default_threads([] { return true; }, {"--jobs=40"}), 40);
  if (under_wine()) {
    return;
  }
  EXPECT_EQ(default_threads(two_cpus), 2);
  // A group of its own under the tree's root, and one inside it, with
  // quotas, where the system lets the test make them: the least quota of
  // the group and those above it, rounded up to whole CPUs.
  const std::string tree = std::filesystem::exists("/sys/fs/cgroup/cgroup.controllers")
                               ? "/sys/fs/cgroup"
                               : "/sys/fs/cgroup/cpu";
  const bool unified = tree == "/sys/fs/cgroup";
  const std::string group = tree + "/cyclemax-test-" + std::to_string(::getpid());
  const std::string inner = group + "/inner";
  std::error_code failed;
  if (!std::filesystem::create_directory(group, failed) ||
      !std::filesystem::create_directory(inner, failed)) {
    std::filesystem::remove(group, failed);
    GTEST_SKIP() << "no control group can be made here";
  }
  const auto write_to = [](const std::string& path, const std::string& text) {
    std::ofstream file(path);
    file << text;
    file.flush();
    return file.good();
  };
  // Microseconds of each 100000, or none for -1.
  const auto set_quota = [&](const std::string& folder, long quota) {
    return unified ? write_to(folder + "/cpu.max",
                              (quota < 0 ? std::string("max") : std::to_string(quota)) + " 100000")
                   : write_to(folder + "/cpu.cfs_period_us", "100000") &&
                         write_to(folder + "/cpu.cfs_quota_us", std::to_string(quota));
  };
  const auto threads_in = [&](const std::string& folder) {
    const std::string tasks = folder + (unified ? "/cgroup.procs" : "/tasks");
    return default_threads([&] { return write_to(tasks, "0"); });
  };
  const struct {
    long outer;
    long inner;
    int threads;
  } quotas[] = {
      {250000, -1, 3}, {300000, -1, 3}, {200001, -1, 3}, {300000, 200000, 2}, {-1, 100000, 1},
  };
  for (const auto& quota : quotas) {
    // The inner group's first, as the older layout keeps it within the
    // outer's.
    ASSERT_TRUE(set_quota(inner, -1) && set_quota(group, quota.outer) &&
                set_quota(inner, quota.inner))
        << "the quotas could not be set in " << group;
    EXPECT_EQ(threads_in(inner), quota.threads) << quota.outer << " " << quota.inner;
  }
  EXPECT_EQ(threads_in(group), CPU_COUNT(&allowed));
  std::filesystem::remove(inner, failed);
  std::filesystem::remove(group, failed);
}

// The same answers on every count of threads, for ranges wide enough to be
// shared and lengths known from a plain walk.
TEST(EndToEnd, WideAnswersAreTheSameOnAnyCountOfJobs) {
  const std::string pairs =
      "1 1000000\n1 10000000\n"
      "1000000000000 1000004000000\n"
      "9223372036850000000 9223372036854775807\n";
  const Outcome one = run_cyclemax(pairs, Source::file, Sink::pipe, {"--wide", "--jobs", "1"});
  EXPECT_EQ(one.exit_status, 0);
  // 837799 and 8400511 have the longest paths below a million and ten.
  EXPECT_TRUE(one.output.starts_with("1 1000000 525\r\n1 10000000 686\r\n")) << one.output;
  for (const std::string jobs : {"2", "7", "64"}) {
    const Outcome shared =
        run_cyclemax(pairs, Source::file, Sink::pipe, {"--wide", "--jobs=" + jobs});
    EXPECT_EQ(shared.output, one.output) << jobs;
    EXPECT_EQ(shared.exit_status, 0);
  }
  EXPECT_EQ(run_cyclemax(pairs, Source::file, Sink::pipe, {"--wide"}).output, one.output);
}

TEST(EndToEnd, InterruptTellsTheCountsThenEndsTheRun) {
  if (!program_runner().empty()) {
    GTEST_SKIP() << "the wait in the read cannot be seen under an emulator";
  }
  // Pairs a line, 256 bytes in all: a full refill that gathers. The last
  // line is padded with spaces, which the line skip takes.
  const auto padded = [](const std::string& pairs) {
    return pairs + std::string(255 - pairs.size(), ' ') + "\n";
  };
  const std::string held_thrice = padded("1 100000\n1 100000\n1 100000");
  const std::string answers = "1 -31072 1\r\n1 -31072 1\r\n1 -31072 1\r\n";
  const std::string told =
      warned::held("1:3", "100000", "-31072") +
      warned::counted("2 more numbers were held in 16 bits, the last at line 3");
  struct Case {
    std::string name;
    std::string input;
    int signal;
    bool nonblocking;
    std::string output;
    std::string errors;
  };
  const Case cases[] = {
      {"after warnings told", held_thrice, SIGTERM, false, answers, told},
      {"by Ctrl-C's signal", held_thrice, SIGINT, false, answers, told},
      {"waiting in a poll", held_thrice, SIGTERM, true, answers, told},
      // The statement the interrupt cut short has noted a warning it had not
      // told: it is told now, and nothing of the pair is written.
      {"inside a statement", "1 10\n" + std::string(243, ' ') + "1 100000", SIGTERM, false,
       "1 10 20\r\n", warned::held("2:246", "100000", "-31072")},
      {"without warnings", padded("1 10\n100 200"), SIGTERM, false, "1 10 20\r\n100 200 125\r\n",
       ""},
  };
  for (const std::vector<std::string>& mode : stream_modes()) {
    for (const Case& c : cases) {
      const Outcome run = interrupt_waiting(c.input, mode, c.signal, c.nonblocking);
      const std::string shown = c.name + ", " + mode_name(mode);
      EXPECT_EQ(run.output, c.output) << shown;
      EXPECT_EQ(run.errors, c.errors) << shown;
      EXPECT_EQ(run.signal, c.signal) << shown;
    }
  }
  // Interrupted while a write waits for room: the write goes on once there
  // is room, and the next read stops the run.
  for (const std::vector<std::string>& mode : stream_modes()) {
    // Under --buffered alone the answers wait in the block, not in a write.
    if (mode == std::vector<std::string>{"--buffered"}) {
      continue;
    }
    const Outcome waited = interrupt_waiting(held_thrice, mode, SIGTERM, false, false, true);
    EXPECT_EQ(waited.output, answers) << mode_name(mode);
    EXPECT_EQ(waited.errors, told) << mode_name(mode);
    EXPECT_EQ(waited.signal, SIGTERM) << mode_name(mode);
  }
  // A signal the program was started with ignored stays ignored: the run
  // goes on to the end of its input.
  const Outcome ignored = interrupt_waiting(held_thrice, {}, SIGINT, false, true);
  EXPECT_EQ(ignored.output, answers);
  EXPECT_EQ(ignored.exit_status, 0);
  EXPECT_EQ(ignored.errors, told);
}

// A named pipe whose writer has gone reads as ended, but a new writer can
// bring more: only a terminal's end is final. The first writer leaves
// before the start, so the first refill meets the end after "1 1\n2"; the
// program is then held in its echo, on an output the test has filled, and
// only then does a second writer bring the rest of the pair. Not under Wine,
// whose calls on the program's behalf are made on descriptors of its own.
TEST(EndToEnd, NamedPipeReopenedAfterItsEndIsReadOn) {
  if (!program_runner().empty()) {
    GTEST_SKIP() << "the hold in the write cannot be seen under an emulator";
  }
  prepare_test_process();
  char directory[] = "/tmp/cyclemax-fifo-XXXXXX";
  ASSERT_NE(::mkdtemp(directory), nullptr);
  const std::string fifo = std::string(directory) + "/input";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Open for reading first, so that the writer's open does not wait.
  const int input = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  const int first_writer = ::open(fifo.c_str(), O_WRONLY);
  ASSERT_GE(input, 0);
  ASSERT_GE(first_writer, 0);
  ASSERT_EQ(::write(first_writer, "1 1\n2", 5), 5);
  ::close(first_writer);
  ::fcntl(input, F_SETFL, ::fcntl(input, F_GETFL) & ~O_NONBLOCK);

  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  ::fcntl(out[1], F_SETFL, ::fcntl(out[1], F_GETFL) | O_NONBLOCK);
  std::size_t filler = 0;
  const std::string chunk(4096, '.');
  ssize_t n = 0;
  while ((n = ::write(out[1], chunk.data(), chunk.size())) > 0) {
    filler += static_cast<std::size_t>(n);
  }
  ::fcntl(out[1], F_SETFL, ::fcntl(out[1], F_GETFL) & ~O_NONBLOCK);

  std::vector<std::string> command = program_command();
  const std::vector<char*> argv = argument_vector(command);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::dup2(input, 0);
    ::dup2(out[1], 1);
    for (int fd = 3; fd < 64; ++fd) {
      ::close(fd);
    }
    exec_program(argv.data());
  }
  ::close(input);
  ::close(out[1]);
  const auto deadline = std::chrono::seconds(30);
  const bool held = held_in_call(pid, SYS_write, 1, deadline);
  if (held) {
    // The program still has the pipe open, so this open does not wait.
    const int second_writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    EXPECT_GE(second_writer, 0);
    EXPECT_EQ(::write(second_writer, " 3\n", 3), 3);
    ::close(second_writer);
  }

  std::string output;
  ::fcntl(out[0], F_SETFL, ::fcntl(out[0], F_GETFL) | O_NONBLOCK);
  const auto until = std::chrono::steady_clock::now() + deadline;
  while (held && std::chrono::steady_clock::now() < until) {
    pollfd entry{out[0], POLLIN, 0};
    if (::poll(&entry, 1, 100) <= 0) {
      continue;
    }
    char taken[4096];
    const ssize_t got = ::read(out[0], taken, sizeof taken);
    if (got <= 0) {
      break;
    }
    output.append(taken, static_cast<std::size_t>(got));
  }
  ::close(out[0]);
  ::kill(pid, SIGKILL);  // no matter when it has ended
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::unlink(fifo.c_str());
  ::rmdir(directory);

  ASSERT_TRUE(held) << "the program was never held in its echo";
  ASSERT_GE(output.size(), filler);
  EXPECT_EQ(output.substr(filler), "1 1 1\r\n2 3 8\r\n");
  EXPECT_TRUE(WIFEXITED(status)) << "killed at the deadline";
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
}

std::string user_text(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line + user_line_end();
  }
  return text;
}

std::string expected_help();
std::string expected_version();

// How a user's shells give the file NAME as standard input, as the note
// on an operand says it.
std::string feeding(const std::string& name) {
  return under_wine() ? "type " + name + " | cyclemax" : "cyclemax < " + name;
}

// Argument lists as a user of GNU tools types them, and what each gives:
// the run as without them, the help, the version, or a refusal; and the
// lines on standard error.
TEST(EndToEnd, ArgumentListsAreTakenAsGnuToolsTakeThem) {
  enum class Gives { run, help, version, refused };
  struct Case {
    std::vector<std::string> arguments;
    Gives gives;
    std::vector<std::string> errors;
  };
  const std::string try_help = "Try 'cyclemax --help' for more information.";
  // An unrecognized option's lines, with the option it is near, if any.
  const auto unknown = [&](const std::string& given, const std::string& near) {
    std::vector<std::string> lines = {"cyclemax: unrecognized option '" + given + "'"};
    if (!near.empty()) {
      lines.push_back("cyclemax: did you mean '" + near + "'?");
    }
    lines.push_back(try_help);
    return lines;
  };
  std::vector<Case> cases = {
      // Refused, before anything is read, with a hint where an option is
      // within two edits; a refusal wins over the help beside it.
      {{"--bufferd"}, Gives::refused, unknown("--bufferd", "--buffered")},
      {{"--bogus"}, Gives::refused, unknown("--bogus", "")},
      // Within two edits of an option, letters in either case: a byte
      // added, dropped or changed anywhere, two swapped; three are too many.
      {{"--bufered"}, Gives::refused, unknown("--bufered", "--buffered")},
      {{"--buffferred"}, Gives::refused, unknown("--buffferred", "--buffered")},
      {{"--bfufered"}, Gives::refused, unknown("--bfufered", "--buffered")},
      {{"--bxffexed"}, Gives::refused, unknown("--bxffexed", "--buffered")},
      {{"--bfd"}, Gives::refused, unknown("--bfd", "")},
      {{"--elp"}, Gives::refused, unknown("--elp", "--help")},
      {{"--Xhelp"}, Gives::refused, unknown("--Xhelp", "--help")},
      {{"--helpme"}, Gives::refused, unknown("--helpme", "--help")},
      {{"--LINE-BUFERED"}, Gives::refused, unknown("--LINE-BUFERED", "--line-buffered")},
      {{"--versoin"}, Gives::refused, unknown("--versoin", "--version")},
      {{"--lin-bufered"}, Gives::refused, unknown("--lin-bufered", "--line-buffered")},
      {{"--hxlxpx"}, Gives::refused, unknown("--hxlxpx", "")},
      {{"-xh"}, Gives::refused, {"cyclemax: invalid option -- 'x'", try_help}},
      {{"--verbose"}, Gives::refused, unknown("--verbose", "")},
      {{"--HELP"}, Gives::refused, unknown("--HELP", "--help")},
      {{"---help"}, Gives::refused, unknown("---help", "--help")},
      {{"--line-buffer"}, Gives::run, {}},
      {{"-V"}, Gives::refused, {"cyclemax: invalid option -- 'V'", try_help}},
      {{"-hx"}, Gives::refused, {"cyclemax: invalid option -- 'x'", try_help}},
      {{"--buffered=yes"},
       Gives::refused,
       {"cyclemax: option '--buffered' doesn't allow an argument", try_help}},
      {{"--b=1"},
       Gives::refused,
       {"cyclemax: option '--buffered' doesn't allow an argument", try_help}},
      {{"--help=all"},
       Gives::refused,
       {"cyclemax: option '--help' doesn't allow an argument", try_help}},
      {{"--help", "--bogus"}, Gives::refused, unknown("--bogus", "")},
      // --jobs takes a count from 1 to 1024, as "--jobs N" or "--jobs=N",
      // and works only with --wide; the last count given wins.
      {{"--wide", "--jobs", "3"}, Gives::run, {}},
      {{"--wide", "--jobs", "9"}, Gives::run, {}},
      {{"--jobs=2", "--wide"}, Gives::run, {}},
      {{"--w", "--j", "1024"}, Gives::run, {}},
      {{"--wide", "--jobs", "0007", "--jobs=1"}, Gives::run, {}},
      {{"--wide", "--jobs"},
       Gives::refused,
       {"cyclemax: option '--jobs' requires an argument", try_help}},
      {{"--wide", "--jobs", "--buffered"},
       Gives::refused,
       {"cyclemax: invalid number of jobs: '--buffered' (give 1 to 1024)", try_help}},
      {{"--wide", "--jobs=0"},
       Gives::refused,
       {"cyclemax: invalid number of jobs: '0' (give 1 to 1024)", try_help}},
      {{"--wide", "--jobs=1025"},
       Gives::refused,
       {"cyclemax: invalid number of jobs: '1025' (give 1 to 1024)", try_help}},
      {{"--wide", "--jobs=99999999999"},
       Gives::refused,
       {"cyclemax: invalid number of jobs: '99999999999' (give 1 to 1024)", try_help}},
      {{"--wide", "--jobs=4x"},
       Gives::refused,
       {"cyclemax: invalid number of jobs: '4x' (give 1 to 1024)", try_help}},
      {{"--wide", "--jobs= 4"},
       Gives::refused,
       {"cyclemax: invalid number of jobs: ' 4' (give 1 to 1024)", try_help}},
      {{"--wide", "--jobs="},
       Gives::refused,
       {"cyclemax: invalid number of jobs: '' (give 1 to 1024)", try_help}},
      {{"--jobs", "4"},
       Gives::refused,
       {"cyclemax: option '--jobs' works only with --wide", try_help}},
      {{"--jobs=4", "--help"},
       Gives::refused,
       {"cyclemax: option '--jobs' works only with --wide", try_help}},
      {{"--jobs=4", "--bogus"}, Gives::refused, unknown("--bogus", "")},
      {{"--jobs"}, Gives::refused, {"cyclemax: option '--jobs' requires an argument", try_help}},
      {{"--", "--jobs"},
       Gives::run,
       {"cyclemax: '--jobs' is not read: pairs come from standard input (" + feeding("--jobs") +
        ")"}},
      {{"x", "-q", "--y"}, Gives::refused, {"cyclemax: invalid option -- 'q'", try_help}},
      // The help and the version wherever they stand, the first of them
      // winning; -h is --help.
      {{"-h"}, Gives::help, {}},
      {{"--h"}, Gives::help, {}},
      {{"--v"}, Gives::version, {}},
      {{"--help", "--buffered"}, Gives::help, {}},
      {{"--buffered", "-h"}, Gives::help, {}},
      {{"pairs.txt", "--help"}, Gives::help, {}},
      {{"--version", "--version"}, Gives::version, {}},
      {{"--version", "--help"}, Gives::version, {}},
      // "--" ends the options; "-" is standard input: neither is noted.
      {{"--"}, Gives::run, {}},
      {{"-"}, Gives::run, {}},
      {{"--", "-"}, Gives::run, {}},
      {{"--b", "--l", "--b"}, Gives::run, {}},
      // Operands are named, and how to give the first.
      {{"pairs.txt"},
       Gives::run,
       {"cyclemax: 'pairs.txt' is not read: pairs come from standard input (" +
        feeding("pairs.txt") + ")"}},
      {{"a.txt", "--buffered", "b.txt"},
       Gives::run,
       {"cyclemax: 'a.txt' and 'b.txt' are not read: pairs come from standard input (" +
        feeding("a.txt") + ")"}},
      {{"1", "2", "3", "4", "5"},
       Gives::run,
       {"cyclemax: '1', '2', '3' and 2 more are not read: pairs come from standard input (" +
        feeding("1") + ")"}},
      {{"--", "--help"},
       Gives::run,
       {"cyclemax: '--help' is not read: pairs come from standard input (" + feeding("--help") +
        ")"}},
      {{"my pairs.txt"},
       Gives::run,
       {"cyclemax: 'my pairs.txt' is not read: pairs come from standard input (" +
        feeding(under_wine() ? "\"my pairs.txt\"" : "'my pairs.txt'") + ")"}},
      {{"it's"},
       Gives::run,
       {"cyclemax: 'it\\x27s' is not read: pairs come from standard input" +
        std::string(under_wine() ? " (type \"it's\" | cyclemax)" : " (cyclemax < 'it'\\''s')")}},
      {{"tab\there"},
       Gives::run,
       {"cyclemax: 'tab\\x09here' is not read: pairs come from standard input"}},
      // Names that hold what a shell takes apart, bytes no one types, and
      // none at all: named as quoted, with a hint only where it can be
      // typed.
      {{"Data_2~.txt"},
       Gives::run,
       {"cyclemax: 'Data_2~.txt' is not read: pairs come from standard input (" +
        feeding(under_wine() ? "\"Data_2~.txt\"" : "'Data_2~.txt'") + ")"}},
      {{"aZ09z.A"},
       Gives::run,
       {"cyclemax: 'aZ09z.A' is not read: pairs come from standard input (" + feeding("aZ09z.A") +
        ")"}},
      {{"unit\x1Fsep"},
       Gives::run,
       {"cyclemax: 'unit\\x1Fsep' is not read: pairs come from standard input"}},
      {{"del\x7F.txt"},
       Gives::run,
       {"cyclemax: 'del\\x7F.txt' is not read: pairs come from standard input"}},
      {{""}, Gives::run, {"cyclemax: '' is not read: pairs come from standard input"}},
      {{"--=x"}, Gives::refused, unknown("--=x", "")},
      {{"--" + std::string(40, 'b')},
       Gives::refused,
       {"cyclemax: unrecognized option '--" + std::string(40, 'b') + "'", try_help}},
      {{"/?", "x"},
       Gives::run,
       {"cyclemax: '/?' and 'x' are not read: pairs come from standard input (" +
        feeding(under_wine() ? "\"/?\"" : "'/?'") + ")"}},
  };
  // "/?" alone asks for help at a Windows prompt, and names a file
  // elsewhere.
  if (under_wine()) {
    cases.push_back({{"/?"}, Gives::help, {}});
  } else {
    cases.push_back({{"/?"},
                     Gives::run,
                     {"cyclemax: '/?' is not read: pairs come from standard input (cyclemax < "
                      "'/?')"}});
  }
  const std::string inputs[] = {"1 10\n100 200\n", "1 10\n1 x\n"};
  for (const std::string& input : inputs) {
    const Outcome plain = run_cyclemax(input, Source::pipe);
    for (const Case& c : cases) {
      const std::string shown =
          c.arguments[0] + " (" + std::to_string(c.arguments.size()) + " arguments) on " + input;
      // Anything but a run must leave the input unread in a pipe still open.
      const bool runs = c.gives == Gives::run;
      const Outcome given =
          run_cyclemax(input, runs ? Source::pipe : Source::open_pipe, Sink::pipe, c.arguments);
      std::string errors = user_text(c.errors);
      std::string output;
      int status = 0;
      switch (c.gives) {
        case Gives::run:
          output = plain.output;
          status = plain.exit_status;
          errors += plain.errors;
          break;
        case Gives::help:
          output = expected_help();
          break;
        case Gives::version:
          output = expected_version();
          break;
        case Gives::refused:
          status = 2;
          break;
      }
      EXPECT_EQ(given.output, output) << shown;
      EXPECT_EQ(given.errors, errors) << shown;
      EXPECT_EQ(given.exit_status, status) << shown;
      if (!runs) {
        EXPECT_EQ(given.unread, input) << shown;
      }
    }
  }
  // A note that cannot be written changes nothing of the run.
  for (const ErrorSink unwritable : {ErrorSink::closed, ErrorSink::full}) {
    const Outcome plain = run_cyclemax("1 10\n", Source::pipe);
    const Outcome unheard =
        run_cyclemax("1 10\n", Source::pipe, Sink::pipe, {"pairs.txt"}, unwritable);
    EXPECT_EQ(unheard.output, plain.output);
    EXPECT_EQ(unheard.exit_status, plain.exit_status);
  }
}

// The whole help, as each system's build gives it: it names only that
// system's ways and the documents installed with it.
// The help as the program gives it for --help: the other ways of asking
// are held to it, and its sentences to the runs they speak of.
std::string expected_help() {
  static const std::string help = run_cyclemax("", Source::pipe, Sink::pipe, {"--help"}).output;
  return help;
}

std::string expected_version() {
  return user_text(
      {"cyclemax " CYCLEMAX_VERSION, "Copyright (c) 2026 The cyclemax authors", "License: MIT."});
}

// A lone --help or --version, or any start of one long enough to tell which,
// is answered at once; the pairs waiting in a pipe that is still open are
// left unread.
TEST(EndToEnd, HelpAndVersionReadNothing) {
  struct Case {
    std::string argument;
    std::string output;
  };
  std::vector<Case> cases;
  for (const auto& [option, text] :
       {std::pair{"--help"s, expected_help()}, std::pair{"--version"s, expected_version()}}) {
    for (std::size_t length = 3; length <= option.size(); ++length) {
      cases.push_back({option.substr(0, length), text});
    }
  }
  if (under_wine()) {
    // The Windows prompt's way of asking.
    cases.push_back({"/?", expected_help()});
  }
  const std::string waiting = "1 10\n";
  for (const Case& c : cases) {
    const Outcome run = run_cyclemax(waiting, Source::open_pipe, Sink::pipe, {c.argument});
    EXPECT_EQ(run.output, c.output) << c.argument;
    EXPECT_EQ(run.exit_status, 0) << c.argument;
    EXPECT_EQ(run.errors, "") << c.argument;
    EXPECT_EQ(run.unread, waiting) << c.argument;
  }
}

// What the help says of the program, tried on the program: each sentence
// is looked for in the help as shown, and the run it speaks of is made.
TEST(EndToEnd, HelpTellsWhatTheProgramDoes) {
  std::string help = expected_help();
  const std::string help_as_shown = help;
  ASSERT_TRUE(help.starts_with("Usage: cyclemax [OPTION]... < PAIRS" + user_line_end())) << help;
  // Each line fits a console of 80 columns, with its line end.
  for (std::size_t begin = 0, end; (end = help.find(user_line_end(), begin)) != std::string::npos;
       begin = end + user_line_end().size()) {
    EXPECT_LE(end - begin, 79u) << help.substr(begin, end - begin);
  }
  // A sentence may run over a line end.
  for (std::size_t at = help.find(user_line_end()); at != std::string::npos;
       at = help.find(user_line_end(), at + 1)) {
    help.replace(at, user_line_end().size(), " ");
  }
  struct Claim {
    const char* sentence;
    std::string input;
    Source source;
    Sink sink;
    std::string output;
    int status;
  };
  const int directory_input = under_wine() ? 1 : 5;
  const std::string stopped = "1 10 20\r\n" + expected_report(106, kRead);
  const Claim claims[] = {
      {"Answer lines end with CR LF.", "1 10\n100 200\n", Source::pipe, Sink::pipe,
       "1 10 20\r\n100 200 125\r\n", 0},
      {"Exit status: 0 when the input ended normally;", "1 10", Source::file, Sink::pipe,
       "1 10 20\r\n", 0},
      {"Otherwise a four-line report follows the answers on standard output, and the status is "
       "its number: 106 a token that is not a number,",
       "1 10\nx 5\n", Source::pipe, Sink::pipe, stopped, 106},
      {"or a number missing at the end (a blank line after the last pair is one);", "1 10\n\n",
       Source::file, Sink::pipe, stopped, 106},
      {"101 a failed write;", "1 10\n", Source::file, Sink::full, "", 101},
      {"others a failed read.", "", Source::directory, Sink::pipe,
       expected_report(directory_input, kEndTest), directory_input},
      {"Numbers are held in 16 bits, -32768 to 32767: 65535 is taken as -1.", "65535 1\n",
       Source::pipe, Sink::pipe, "-1 1 1\r\n", 0},
      {"A last pair with one number and whitespace after it is paired with 0.", "1 10\n201\n",
       Source::file, Sink::pipe, "1 10 20\r\n201 0 125\r\n", 0},
  };
  for (const Claim& c : claims) {
    EXPECT_NE(help.find(c.sentence), std::string::npos) << c.sentence;
    const Outcome run = run_cyclemax(c.input, c.source, c.sink);
    EXPECT_EQ(run.output, c.output) << c.sentence;
    EXPECT_EQ(run.exit_status, c.status) << c.sentence;
  }
  // The warnings and a stop's reason, on standard error only.
  EXPECT_NE(help.find("Warnings, where the input is taken as other than it reads, and the reason "
                      "for a stop go to standard error."),
            std::string::npos);
  const Outcome warned_run = run_cyclemax("1 10 x\n", Source::pipe);
  EXPECT_EQ(warned_run.output, "1 10 20\r\n");
  EXPECT_EQ(warned_run.errors,
            user_text({"cyclemax: stdin:1:6: warning: 'x' dropped past the pair"}));
  // A file named instead of given, and an option not known.
  EXPECT_NE(
      help.find("A file named as an argument is not read; give it as standard input instead (" +
                feeding("FILE") + "). A note on standard error says so,"),
      std::string::npos);
  const Outcome named = run_cyclemax("1 10\n", Source::pipe, Sink::pipe, {"pairs.txt"});
  EXPECT_EQ(named.output, "1 10 20\r\n");
  EXPECT_EQ(named.errors, user_text({"cyclemax: 'pairs.txt' is not read: pairs come from standard "
                                     "input (" +
                                     feeding("pairs.txt") + ")"}));
  EXPECT_NE(help.find("2 for an option the program does not take."), std::string::npos);
  EXPECT_EQ(run_cyclemax("1 10\n", Source::pipe, Sink::pipe, {"--bufferd"}).exit_status, 2);
  // Each option the help lists is taken, as are the short forms it names,
  // each as the option it starts.
  const std::regex listed(R"(  (?:-h, )?(--[a-z-]+)(=N)?)");
  std::vector<std::string> options;
  for (std::sregex_iterator at(help.begin(), help.end(), listed), end; at != end; ++at) {
    options.push_back((*at)[1].str() + ((*at)[2].matched ? "=2" : ""));
  }
  EXPECT_GE(options.size(), 6u) << help;
  const std::string plain_answer = run_cyclemax("1 10\n", Source::pipe).output;
  for (const std::string& option : options) {
    std::vector<std::string> arguments = {option};
    if (option.starts_with("--jobs")) {
      arguments.push_back("--wide");
    }
    const Outcome run = run_cyclemax("1 10\n", Source::pipe, Sink::pipe, arguments);
    EXPECT_EQ(run.exit_status, 0) << option;
    EXPECT_EQ(run.errors, "") << option;
    const bool text = option == "--help" || option == "--version";
    EXPECT_EQ(run.output,
              text ? (option == "--help" ? help_as_shown : expected_version()) : plain_answer)
        << option;
  }
  const std::string cut = "Long options may be cut short while unambiguous: ";
  const std::size_t cut_at = help.find(cut);
  ASSERT_NE(cut_at, std::string::npos);
  const std::string forms =
      help.substr(cut_at + cut.size(), help.find('.', cut_at) - cut_at - cut.size());
  const std::regex form("--[a-z]+");
  for (std::sregex_iterator at(forms.begin(), forms.end(), form), end; at != end; ++at) {
    const std::string shortened = at->str();
    const auto full = std::find_if(options.begin(), options.end(),
                                   [&](const std::string& o) { return o.starts_with(shortened); });
    ASSERT_NE(full, options.end()) << shortened;
    std::vector<std::string> as_short = {
        shortened +
        full->substr(full->find('=') == std::string::npos ? full->size() : full->find('='))};
    std::vector<std::string> as_full = {*full};
    if (full->starts_with("--jobs")) {
      as_short.push_back("--wide");
      as_full.push_back("--wide");
    }
    const Outcome given = run_cyclemax("1 10\n", Source::pipe, Sink::pipe, as_short);
    const Outcome meant = run_cyclemax("1 10\n", Source::pipe, Sink::pipe, as_full);
    EXPECT_EQ(given.output, meant.output) << shortened;
    EXPECT_EQ(given.exit_status, meant.exit_status) << shortened;
  }
  // Where the documents are: the installed manual and README, or the
  // folder the program was unpacked in.
  if (!under_wine()) {
    EXPECT_NE(help.find("man cyclemax, and README.md.gz in the folder"), std::string::npos);
    EXPECT_NE(help.find(" " + program_doc_dir(CYCLEMAX_DOC_DIR) + " "), std::string::npos);
    EXPECT_NE(help.find("cyclemax.1 (man ./cyclemax.1) and README.md beside the program."),
              std::string::npos);
  }
  // Only its own system's spellings.
  for (const char* other : under_wine() ? std::vector<const char*>{"man ", "Ctrl-D", "/usr"}
                                        : std::vector<const char*>{"/?", "Ctrl-Z", ".exe"}) {
    EXPECT_EQ(help.find(other), std::string::npos) << other;
  }
}

// Each text goes in one write, so a reader that takes the first lines and
// leaves has had all of them at once.
TEST(EndToEnd, TextsAreWrittenInOneWrite) {
  for (const auto& [option, text] :
       {std::pair{"--help", expected_help()}, std::pair{"--version", expected_version()}}) {
    const Outcome run = run_cyclemax("", Source::pipe, Sink::packets, {option});
    EXPECT_EQ(run.exit_status, 0) << option;
    EXPECT_EQ(run.output, text) << option;
    EXPECT_EQ(run.writes, std::vector<std::string>{text}) << option;
  }
}

// A text that cannot be written is said on standard error, as any command
// says a failed write, and the status is 1; a reader that has gone is told
// nothing.
TEST(EndToEnd, TextsThatCannotBeWritten) {
  struct Case {
    const char* name;
    const char* argument;
    Sink sink;
    std::string output;
    std::string errors;  // the cause in the system's own words, natively
    bool under_wine_too = true;
  };
  const Case cases[] = {
      {"help to a full device", "--help", Sink::full, "",
       "cyclemax: standard output: No space left on device"},
      {"version to a closed output", "--version", Sink::closed, "",
       "cyclemax: standard output: Bad file descriptor"},
      {"help to a reader that has gone", "--help", Sink::broken_pipe, "", ""},
      // The limit lets 12 bytes out.
      {"version past a file-size limit", "--version", Sink::size_limited,
       std::string("cyclemax " CYCLEMAX_VERSION).substr(0, 12),
       "cyclemax: standard output: File too large", false},
  };
  for (const Case& c : cases) {
    if (!c.under_wine_too && under_wine()) {
      continue;
    }
    const Outcome run = run_cyclemax("1 10\n", Source::open_pipe, c.sink, {c.argument});
    EXPECT_EQ(run.exit_status, 1) << c.name;
    EXPECT_EQ(run.output, c.output) << c.name;
    EXPECT_EQ(run.unread, "1 10\n") << c.name;
    if (c.errors.empty()) {
      EXPECT_EQ(run.errors, "") << c.name;
    } else if (under_wine()) {
      // The system's sentence, inside a line of ours: without its full stop.
      EXPECT_TRUE(run.errors.starts_with("cyclemax: standard output: ") &&
                  run.errors.ends_with(user_line_end()) &&
                  !run.errors.ends_with("." + user_line_end()) && run.errors.size() > 27)
          << c.name << ": " << run.errors;
    } else {
      EXPECT_EQ(run.errors, c.errors + user_line_end()) << c.name;
    }
  }
}

}  // namespace
}  // namespace cyclemax::testing
