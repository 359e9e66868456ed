#include "run/query_progress.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "fake_platform.h"
#include "platform/platform.h"

namespace cyclemax {
namespace {

// A query's progress, told as the wide engine tells it, on a clock the
// test sets, against what reaches standard error.
class Watching {
 public:
  Watching(bool output_at_terminal, bool errors_at_terminal, bool echoes = true) {
    fake::reset();
    fake::script_terminals(output_at_terminal, errors_at_terminal);
    line_.bind(platform::standard_error(), line_result_);
    errors_.bind(platform::standard_error(), errors_result_);
    progress_.bind(line_, errors_, echoes);
  }

  void begin(std::uint64_t at, std::uint64_t numbers) {
    fake::set_clock(at);
    progress_.begin(1000000000000, 1100000000000, numbers, 4);
  }
  // What `done` of `total` at `at` adds to standard error.
  std::string advanced(std::uint64_t at, std::uint64_t done, std::uint64_t total) {
    fake::set_clock(at);
    const std::size_t before = fake::errors_written().size();
    const WideEngine::Progress told = progress_.watching();
    told.advanced(told.watcher, done, total);
    return fake::errors_written().substr(before);
  }
  std::string end() {
    const std::size_t before = fake::errors_written().size();
    progress_.end();
    return fake::errors_written().substr(before);
  }

 private:
  IoResult line_result_;
  IoResult errors_result_;
  TextOutput line_;
  TextOutput errors_;
  QueryProgress progress_;
};

const std::string kEcho = "\r1000000000000 1100000000000";

// At a terminal: nothing for two seconds, then the line after the echo,
// drawn again twice a second over what it drew before, and erased at the
// end, the key's echo after it too.
TEST(QueryProgress, AtATerminalTheLineComesAfterTwoSecondsAndGoesAtTheEnd) {
  Watching watching(true, true);
  watching.begin(1000, 20000);
  EXPECT_EQ(watching.advanced(2999, 1, 1000000000), "");
  EXPECT_EQ(watching.advanced(3000, 1, 1000000000), kEcho + " [0.0%, 0/s, 23148 days left]");
  EXPECT_EQ(watching.advanced(3499, 2, 1000000000), "");
  // Two columns shorter: the two left of the line before are cleared.
  EXPECT_EQ(watching.advanced(3500, 500000000, 1000000000),
            kEcho + " [50.0%, 4000/s, 0:02 left]  \b\b");
  EXPECT_EQ(watching.advanced(4000, 779, 1000000), kEcho + " [0.0%, 5/s, 1:04:08 left] \b");
  EXPECT_EQ(watching.end(), kEcho + std::string(28, ' ') + kEcho);
  // Drawn no more, nothing more to erase.
  EXPECT_EQ(watching.end(), "");
}

// Rates in thousands up to millions of millions; without the echo where
// the answers are held, or go elsewhere.
TEST(QueryProgress, RatesAndTheLinesStart) {
  struct Case {
    bool output_at_terminal;
    bool echoes;
    std::uint64_t numbers;
    std::string shown;
  };
  const Case cases[] = {
      {true, true, 100000, kEcho + " [50.0%, 25.0K/s, 0:02 left]"},
      {false, true, 20000000, "\r [50.0%, 5.0M/s, 0:02 left]"},
      {true, false, 1000000000000000, "\r [50.0%, 250.0T/s, 0:02 left]"},
      {true, true, 9000000000000000000, kEcho + " [50.0%, 2.2E/s, 0:02 left]"},
  };
  for (const Case& c : cases) {
    Watching watching(c.output_at_terminal, true, c.echoes);
    watching.begin(0, c.numbers);
    EXPECT_EQ(watching.advanced(2000, 1, 2), c.shown) << c.numbers;
    EXPECT_EQ(watching.end(), c.shown.substr(0, c.shown.find(" [")) +
                                  std::string(c.shown.size() - c.shown.find(" [") + 2, ' ') +
                                  c.shown.substr(0, c.shown.find(" [")));
  }
}

// Away from a terminal: one warning, once the estimate passes ten
// minutes, and nothing to erase.
TEST(QueryProgress, AwayFromATerminalALongQueryIsWarnedOfOnce) {
  const struct {
    std::uint64_t total;
    std::string warned;
  } cases[] = {
      {100, ""},
      {400, "cyclemax: stdin:4: warning: this range takes about 14 minutes\n"},
      {10000, "cyclemax: stdin:4: warning: this range takes about 5 hours\n"},
      {1000000, "cyclemax: stdin:4: warning: this range takes about 23 days\n"},
  };
  for (const auto& c : cases) {
    Watching watching(true, false);
    watching.begin(0, 1000);
    EXPECT_EQ(watching.advanced(1999, 1, c.total), "");
    EXPECT_EQ(watching.advanced(2000, 1, c.total), c.warned) << c.total;
    EXPECT_EQ(watching.advanced(4000, 1, c.total), "") << c.total;
    EXPECT_EQ(watching.end(), "");
  }
}

}  // namespace
}  // namespace cyclemax
