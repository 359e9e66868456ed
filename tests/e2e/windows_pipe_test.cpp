// The Windows build on pipes made by Windows calls, through the host program
// of the same cross build: such a pipe ends with a broken-pipe failure, not
// with an empty read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expected_report.h"
#include "run_binary.h"

namespace cyclemax::testing {
namespace {

// How the host reports the bytes it has seen.
std::string seen(const std::string& bytes) {
  return std::to_string(bytes.size()) + ":" + bytes + "\n";
}

// The host's steps, and what it then reports of the program.
struct HostCase {
  const char* name;
  std::vector<std::string> steps;
  std::string transcript;
  std::string errors{};  // the program's standard error is the host's
};

void expect_transcripts(const std::vector<HostCase>& cases) {
  for (const HostCase& c : cases) {
    const Outcome run = run_cyclemax("", Source::file, Sink::pipe, c.steps);
    EXPECT_EQ(run.output, c.transcript) << c.name;
    EXPECT_EQ(run.exit_status, 0) << c.name;
    EXPECT_EQ(run.errors, c.errors) << c.name;
  }
}

TEST(WindowsPipe, PipesEndWhenTheOtherSideCloses) {
  // Enough for an answer that is due to come out, under Wine.
  const std::string settle = "wait:2000";
  expect_transcripts({
      {"nothing sent", {"close"}, seen("") + "status 0\n"},
      {"one line, answered only once closed",
       {"send:1 10\\n", settle, "close"},
       seen("") + seen("1 10 20\r\n") + "status 0\n"},
      // 256 bytes are answered at once; the short line after them waits.
      {"a full buffer, then a short line",
       {"send:1 10" + std::string(251, ' ') + "\\n", "take:9", "send:22 22\\n", settle, "close"},
       seen("1 10 20\r\n") + seen("") + seen("22 22 16\r\n") + "status 0\n"},
      {"a pair cut by the close",
       {"send:1 10\\n2", "close"},
       seen("1 10 20\r\n" + expected_report(106, "00401020")) + "status 106\n",
       "cyclemax: standard input:2: the input ends where a number should follow\r\n"},
      {"a bad number on the second line",
       {"send:1 10\\r\\n5 x\\r\\n", "close"},
       seen("1 10 20\r\n" + expected_report(106, "00401020")) + "status 106\n",
       "cyclemax: standard input:2:3: 'x' is not a number\r\n"},
      // A reader that has gone is told nothing, here as with a Unix pipe.
      {"the reader of the output goes",
       {"drop", "send:1 10\\n", "close"},
       seen("") + "status 101\n"},
  });
}

// Each way of reading and writing on the same pipes: a line answered as it
// comes, or every answer held until the end, and the same bytes and status.
TEST(WindowsPipe, StreamModesOnWindowsPipes) {
  const std::string settle = "wait:2000";
  const std::string answers = "1 10 20\r\n22 22 16\r\n";
  const std::string stopped = answers + expected_report(106, "00401020");
  expect_transcripts({
      {"line by line",
       {"option:--line-buffered", "send:1 10\\n", "take:9", "send:22 22\\r\\n", "take:10", "close"},
       seen("1 10 20\r\n") + seen("22 22 16\r\n") + seen("") + "status 0\n"},
      {"line by line, reads of a block",
       {"option:--b", "option:--l", "send:1 10\\n", "take:9", "send:22 22\\n", "take:10", "close"},
       seen("1 10 20\r\n") + seen("22 22 16\r\n") + seen("") + "status 0\n"},
      {"held until the end",
       {"option:--buffered", "send:1 10\\n", "send:22 22\\n", settle, "close"},
       seen("") + seen(answers) + "status 0\n"},
      {"held until the report",
       {"option:--buffered", "send:1 10\\n22 22\\n5 x\\n", "close"},
       seen(stopped) + "status 106\n",
       "cyclemax: standard input:3:3: 'x' is not a number\r\n"},
      {"the reader of the output goes",
       {"option:--buffered", "drop", "send:1 10\\n", "close"},
       seen("") + "status 101\n"},
  });
}

}  // namespace
}  // namespace cyclemax::testing
