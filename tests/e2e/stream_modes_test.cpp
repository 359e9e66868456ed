// The ways of reading and writing a user can ask for change the calls, not
// the bytes: every input gives the default run's output, errors and status,
// wherever the reads and the blocks end.
#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "expected_report.h"
#include "reference.h"
#include "run_binary.h"

namespace cyclemax::testing {
namespace {

using namespace std::string_literals;

constexpr std::size_t kBlock = 65536;

struct Input {
  std::string name;
  std::string text;
};

std::string answer_line(int a, int b) {
  return std::to_string(a) + " " + std::to_string(b) + " " +
         std::to_string(reference_answer(a, b)) + "\r\n";
}

// Pairs enough for more than two blocks of answers, with every line end.
std::string many_pairs(std::string* expected = nullptr) {
  std::string text;
  for (int n = 1; n <= 10000; ++n) {
    const int b = n + n % 23;
    text += std::to_string(n) + (n % 5 == 0 ? "\t" : " ") + std::to_string(b) +
            (n % 3 == 0   ? "\r\n"
             : n % 3 == 1 ? "\n"
                          : "\r");
    if (expected != nullptr) {
      *expected += answer_line(n, b);
    }
  }
  return text;
}

// `line` placed so that its byte `at` is the input's byte `edge`, after
// whole lines of filler pairs and spaces.
std::string across(std::size_t edge, const std::string& line, std::size_t at) {
  std::string text;
  while (text.size() + 12 + at < edge) {
    text += "7 8\n";
  }
  text += "1 2";
  text += std::string(edge - at - text.size() - 1, ' ');
  text += "\n";
  return text + line + "3 4\n";
}

std::vector<Input> corpus() {
  std::vector<Input> inputs = {
      {"empty", ""},
      {"only whitespace", " \t\r\n"},
      {"small ranges", "1 10\n100 200\n201 210\n1 1\n22 22\n"},
      {"every line end, none at the end", "1 10\r100 200\r\n201 210\n22 22"},
      {"end mark after a pair",
       "1 10\n\x1A"
       "2 3\n"},
      {"NUL later on a line", "1 10 \0\n2 3 x\0y\n"s},
      {"bad number", "1 10\n1 x\n"},
      {"blank line at the end", "1 10\n\n"},
      {"second number missing", "1 10\n5"},
      {"token of 255 characters", "$" + std::string(253, '0') + "1 5\n"},
      {"token of 256 characters", "$" + std::string(254, '0') + "1 5\n"},
      {"token of 300 digits", "1 " + std::string(300, '1') + "\n"},
      {"long run of spaces between the numbers", "1" + std::string(70000, ' ') + "10\n2 3\n"},
      {"long line after the pair", "1 10 " + std::string(140000, 'z') + "\n2 3\n"},
  };
  std::string expected;
  const std::string pairs = many_pairs(&expected);
  inputs.push_back({"many pairs", pairs});
  inputs.push_back({"many pairs, then a bad number", pairs + "5 $G\n"});
  inputs.push_back({"many pairs, then a blank line", pairs + "\n\n"});
  inputs.push_back({"many pairs, then an end mark", pairs + "\x1A"
                                                            "1 2\n"});
  // At the first and second block's edge: a CR LF split, a token split, a
  // bad token split, a token that ends it.
  for (const std::size_t edge : {kBlock, 2 * kBlock}) {
    inputs.push_back({"CR LF across a block's edge", across(edge, "5 6\r\n", 3)});
    inputs.push_back({"token across a block's edge", across(edge, "12345 6\n", 2)});
    inputs.push_back({"bad token across a block's edge", across(edge, "5 1x2\n", 3)});
    inputs.push_back({"token ending at a block's edge", across(edge, "5 678\n", 4)});
    inputs.push_back({"CR ending a block", across(edge, "5 6\r7 8\n", 3)});
  }
  // Random pairs with random spacing, the same on every run.
  std::mt19937 rng(31);  // NOLINT(cert-msc32-c,cert-msc51-cpp)
  std::uniform_int_distribution<int> number(-40000, 40000);
  std::uniform_int_distribution<int> spacing(0, 5);
  const char* const gaps[] = {" ", "\t", "  ", "\n", "\r\n", " \t "};
  const char* const ends[] = {"\n", "\r\n", "\r", " junk\n", " 1 2\r\n", "\n"};
  std::string random;
  for (int i = 0; i < 12000; ++i) {
    random += std::to_string(number(rng)) + gaps[spacing(rng)] + std::to_string(number(rng)) +
              ends[spacing(rng)];
  }
  inputs.push_back({"random pairs", random});
  return inputs;
}

class StreamModes : public ::testing::TestWithParam<Source> {};

TEST_P(StreamModes, GiveTheDefaultRunsBytes) {
  const std::vector<std::vector<std::string>> modes = stream_modes();
  for (const Input& input : corpus()) {
    const Outcome expected = run_cyclemax(input.text, GetParam());
    for (std::size_t m = 1; m < modes.size(); ++m) {
      const std::string name = input.name + ", " + mode_name(modes[m]);
      const Outcome run = run_cyclemax(input.text, GetParam(), Sink::pipe, modes[m]);
      EXPECT_TRUE(run.output == expected.output)
          << name << ": " << run.output.size() << " bytes, not " << expected.output.size();
      EXPECT_EQ(run.exit_status, expected.exit_status) << name;
      EXPECT_EQ(run.errors, expected.errors) << name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Input, StreamModes,
                         ::testing::Values(Source::file, Source::pipe, Source::dripped_pipe,
                                           Source::socket),
                         [](const auto& info) { return std::string(source_name(info.param)); });

// Where a block of answers cannot be written: nothing of it stands, the
// report comes as for a write of the statement that began it, and the
// status is the default's. Blocks written before stand whole.
// Answers held in a block go before any line on standard error, so that
// where both reach one place each warning still follows the answers before
// it, as without the block.
TEST(StreamModesBuffered, AnswersHeldGoBeforeAWarning) {
  const std::string input = "1 10\n1 100000\n";
  const Outcome plain = run_cyclemax(input, Source::file, Sink::pipe, {}, ErrorSink::output);
  const Outcome held =
      run_cyclemax(input, Source::file, Sink::pipe, {"--buffered"}, ErrorSink::output);
  EXPECT_EQ(held.output, plain.output);
  EXPECT_NE(plain.output.find("1 10 20\r\ncyclemax: stdin:2:3: warning:"), std::string::npos);
  EXPECT_EQ(held.exit_status, 0);
}

TEST(StreamModesBuffered, FailedWritesOfBlocks) {
  std::string answers;
  const std::string pairs = many_pairs(&answers);
  ASSERT_GT(answers.size(), kBlockSizeLimit);
  for (const std::vector<std::string>& mode :
       std::vector<std::vector<std::string>>{{"--buffered"}, {"--b"}, {"--buffered", "--wide"}}) {
    for (const std::string& input : {pairs, pairs + "x\n", "1 10\n1 10\n"s, "1 10\n1 x\n"s}) {
      const std::string name = mode_name(mode) + ", input of " + std::to_string(input.size());
      // An output that takes nothing, or whose reader has gone: as the default.
      for (const Sink sink : {Sink::full, Sink::broken_pipe}) {
        const Outcome expected = run_cyclemax(input, Source::file, sink);
        const Outcome run = run_cyclemax(input, Source::file, sink, mode);
        EXPECT_EQ(run.output, expected.output) << name;
        EXPECT_EQ(run.exit_status, expected.exit_status) << name;
        EXPECT_EQ(run.errors, expected.errors) << name;
      }
      // A limit of 12 bytes within the first block: what the system took
      // of it stands; a failed write names the echo that began the block.
      const Outcome expected = run_cyclemax(input, Source::file, Sink::size_limited);
      const Outcome run = run_cyclemax(input, Source::file, Sink::size_limited, mode);
      EXPECT_EQ(run.output, expected.output) << name;
      EXPECT_EQ(run.output.size(), 12U) << name;
      EXPECT_EQ(run.exit_status, expected.exit_status) << name;
      EXPECT_EQ(run.errors, run.exit_status == 101
                                ? expected_report(101, "00401030") +
                                      "cyclemax: standard output: File too large\n"
                                : expected.errors)
          << name;
    }
    // A file-size limit past two blocks: the two stand, then what the
    // system took of the third; the report names the statement whose bytes
    // began the third. Pairs before shift where the blocks part, so that
    // the statement that began the second and the one that spills into the
    // third are of either kind.
    for (std::size_t lines_before = 0; lines_before < 4; ++lines_before) {
      std::string before;
      std::string shifted = answers;
      for (std::size_t line = 0; line < lines_before; ++line) {
        before += "1 1\n";
        shifted.insert(0, "1 1 1\r\n");
      }
      const Outcome run =
          run_cyclemax(before + pairs, Source::file, Sink::block_size_limited, mode);
      EXPECT_TRUE(run.output == shifted.substr(0, kBlockSizeLimit))
          << run.output.size() << " bytes";
      EXPECT_EQ(run.exit_status, 101);
      const std::size_t line_start = shifted.rfind('\n', 2 * kBlock - 1) + 1;
      const std::size_t answer_start = shifted.rfind(' ', shifted.find('\r', line_start));
      const char* first_statement = 2 * kBlock < answer_start ? "00401030" : "00401040";
      EXPECT_EQ(run.errors, expected_report(101, first_statement) +
                                "cyclemax: standard output: File too large\n")
          << before.size() << " bytes before";
    }
  }
}

}  // namespace
}  // namespace cyclemax::testing
