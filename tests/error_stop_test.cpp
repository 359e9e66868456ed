#include "textio/error_stop.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "expected_report.h"
#include "fake_platform.h"
#include "queries/query_loop.h"
#include "textio/standard_streams.h"

namespace cyclemax {
namespace {

using testing::expected_report;

struct LoopRun {
  std::string output;
  std::int64_t status;  // -1: the loop returned without a stop
  std::string errors;
};

LoopRun run_loop(const std::string& input, fake::OutputScript output = {}) {
  static StandardStreams streams;
  fake::reset();
  fake::script_input({{input}});
  fake::script_output(output);
  bind_standard_streams(streams);
  try {
    run_queries(streams);
  } catch (const fake::ProcessExit& exit) {
    return {fake::written(), exit.status, fake::errors_written()};
  }
  return {fake::written(), -1, fake::errors_written()};
}

TEST(ErrorStop, ReportNamesTheNumberTheStatementAndTheReturnPoint) {
  const LoopRun run = run_loop("1 10\n1 x\n");
  EXPECT_EQ(run.output,
            "1 10 20\r\n"
            "Runtime error 106 at 0x00401020\r\n"
            "  0x00401020\r\n"
            "  0x00401100\r\n"
            "\r\n");
  EXPECT_EQ(run.status, 106);
}

TEST(ErrorStop, NormalEndReturnsWithoutAStop) {
  EXPECT_EQ(run_loop("1 10\n").status, -1);
  EXPECT_EQ(run_loop("").status, -1);
}

// A report that does not reach standard output goes whole to standard
// error, unless the reader has gone; one that does leaves standard error
// alone.
TEST(ErrorStop, WritesThatFallShort) {
  struct Case {
    const char* name;
    std::string input;
    fake::OutputScript output;
    std::string written;
    std::int64_t status;
    std::string errors;
  };
  const std::string echo_failed = expected_report(101, "00401030");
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
       echo_failed},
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
       expected_report(101, "00401040")},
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
       expected_report(106, "00401020")},
      // A write that takes nothing once stops the report there for good,
      // though the output works again: no line nor line end after it; the
      // whole report goes to standard error.
      {"report's first write fails once",
       "1 x\n",
       {.failing_call = 1},
       "",
       kInvalidNumber,
       expected_report(106, "00401020")},
      {"report's second line fails once",
       "1 x\n",
       {.failing_call = 2},
       "Runtime error 106 at 0x00401020\r\n",
       kInvalidNumber,
       expected_report(106, "00401020")},
      {"report's empty last line fails once",
       "1 x\n",
       {.failing_call = 4},
       "Runtime error 106 at 0x00401020\r\n  0x00401020\r\n  0x00401100\r\n",
       kInvalidNumber,
       expected_report(106, "00401020")},
      // An output that recovers lets the report tell which statement failed.
      {"echo fails once", "1 10\n", {.failing_call = 1}, echo_failed, kShortWrite, ""},
      {"result fails once",
       "1 10\n",
       {.failing_call = 2},
       "1 10" + expected_report(101, "00401040"),
       kShortWrite,
       ""},
      {"a report that reaches the output",
       "1 10\n1 x\n",
       {},
       "1 10 20\r\n" + expected_report(106, "00401020"),
       kInvalidNumber,
       ""},
  };
  for (const Case& c : cases) {
    const LoopRun run = run_loop(c.input, c.output);
    EXPECT_EQ(run.output, c.written) << c.name;
    EXPECT_EQ(run.status, c.status) << c.name;
    EXPECT_EQ(run.errors, c.errors) << c.name;
  }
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

}  // namespace
}  // namespace cyclemax
