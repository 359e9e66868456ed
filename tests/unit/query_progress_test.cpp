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

  // A query of the numbers from `first` to `second`, begun at `at`.
  void begin(std::uint64_t at, std::int64_t first, std::int64_t second) {
    fake::set_clock(at);
    progress_.begin(first, second, 4);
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

// The echo of a pair of 20000 numbers.
const std::string kEcho = "\r1000000000000 1000000019999";

// At a terminal: nothing for two seconds, then the line after the echo,
// drawn again twice a second over what it drew before, and erased at the
// end, the key's echo after it too.
TEST(QueryProgress, AtATerminalTheLineComesAfterTwoSecondsAndGoesAtTheEnd) {
  Watching watching(true, true);
  watching.begin(1000, 1000000000000, 1000000019999);
  EXPECT_EQ(watching.advanced(2999, 1, 1000000000), "");
  EXPECT_EQ(watching.advanced(3000, 1, 1000000000), kEcho + " [0.0%, 0/s, 23148 days left]");
  EXPECT_EQ(watching.advanced(3499, 2, 1000000000), "");
  // Two columns shorter: the two left of the line before are cleared.
  EXPECT_EQ(watching.advanced(3500, 500000000, 1000000000),
            kEcho + " [50.0%, 4000/s, 0:02 left]  \b\b");
  EXPECT_EQ(watching.advanced(4000, 779, 1000000), kEcho + " [0.0%, 5/s, 1:04:08 left] \b");
  // Minutes and seconds up to an hour, then hours too.
  EXPECT_EQ(watching.advanced(5000, 1, 901), kEcho + " [0.1%, 5/s, 1:00:00 left]");
  EXPECT_EQ(watching.advanced(5500, 9, 7208), kEcho + " [0.1%, 5/s, 59:59 left]  \b\b");
  // The share is rounded down: 99.9% until all is done.
  EXPECT_EQ(watching.advanced(9000, 1999, 2000), kEcho + " [99.9%, 2498/s, 0:00 left]");
  EXPECT_EQ(watching.end(), kEcho + std::string(29, ' ') + kEcho);
  // Drawn no more, nothing more to erase.
  EXPECT_EQ(watching.end(), "");
}

// Rates in thousands up to millions of millions; without the echo where
// the answers are held, or go elsewhere.
TEST(QueryProgress, RatesAndTheLinesStart) {
  struct Case {
    bool output_at_terminal;
    bool echoes;
    std::int64_t first;
    std::int64_t second;
    std::string shown;
  };
  const std::int64_t far = 1000000000000;
  const Case cases[] = {
      {true, true, far, far + 99999, "\r1000000000000 1000000099999 [50.0%, 25.0K/s, 0:02 left]"},
      // The numbers the rate counts are the positive ones, either way round.
      {true, true, 99999, -5, "\r99999 -5 [50.0%, 24.9K/s, 0:02 left]"},
      {false, true, far, far + 19999999, "\r [50.0%, 5.0M/s, 0:02 left]"},
      {true, false, far, far + 999999999999999, "\r [50.0%, 250.0T/s, 0:02 left]"},
      {true, true, far, far + 8999999999999999999,
       "\r1000000000000 9000000999999999999 [50.0%, 2.2E/s, 0:02 left]"},
  };
  for (const Case& c : cases) {
    Watching watching(c.output_at_terminal, true, c.echoes);
    watching.begin(0, c.first, c.second);
    EXPECT_EQ(watching.advanced(2000, 1, 2), c.shown) << c.second;
    EXPECT_EQ(watching.end(), c.shown.substr(0, c.shown.find(" [")) +
                                  std::string(c.shown.size() - c.shown.find(" [") + 2, ' ') +
                                  c.shown.substr(0, c.shown.find(" [")));
  }
}

// The line's figures at the edges of their forms: a rate from 10000 on in
// tenths of its unit, seconds in two digits, hours from one on, days from
// a hundred hours on.
TEST(QueryProgress, TheFiguresAtTheEdgesOfTheirForms) {
  const struct {
    std::uint32_t permille;
    std::uint64_t rate;
    std::uint64_t seconds_left;
    std::string shown;
  } cases[] = {
      {0, 9999, 0, "\r [0.0%, 9999/s, 0:00 left]"},
      {1, 10000, 9, "\r [0.1%, 10.0K/s, 0:09 left]"},
      {10, 999999, 10, "\r [1.0%, 999.9K/s, 0:10 left]"},
      {999, 1000000, 610, "\r [99.9%, 1.0M/s, 10:10 left]"},
      {1000, 18446744073709551615U, 4210, "\r [100.0%, 18.4E/s, 1:10:10 left]"},
      {5, 5, 3540, "\r [0.5%, 5/s, 59:00 left]"},
      {5, 5, 359999, "\r [0.5%, 5/s, 99:59:59 left]"},
      {5, 5, 360000, "\r [0.5%, 5/s, 4 days left]"},
  };
  for (const auto& c : cases) {
    fake::reset();
    IoResult result;
    TextOutput line;
    line.bind(platform::standard_error(), result);
    const words::Echo none{false, 0, 0};
    EXPECT_EQ(words::write_progress(line, none, 0, c.permille, c.rate, c.seconds_left),
              c.shown.size() - 1);
    EXPECT_EQ(fake::errors_written(), c.shown);
  }
}

// Away from a terminal: one warning, once the estimate passes ten
// minutes, and nothing to erase.
TEST(QueryProgress, AwayFromATerminalALongQueryIsWarnedOfOnce) {
  // At two seconds, `done` of `total`: an estimate of 2 * total / done.
  const struct {
    std::uint64_t done;
    std::uint64_t total;
    std::string warned;
  } cases[] = {
      {1, 100, ""},
      {4, 1199, ""},
      {4, 1201, "cyclemax: stdin:4: warning: this range takes about 10 minutes\n"},
      {1, 400, "cyclemax: stdin:4: warning: this range takes about 14 minutes\n"},
      // Minutes up to two hours, rounded up; hours from two on.
      {2, 3599, "cyclemax: stdin:4: warning: this range takes about 60 minutes\n"},
      {1, 600, "cyclemax: stdin:4: warning: this range takes about 20 minutes\n"},
      {2, 1201, "cyclemax: stdin:4: warning: this range takes about 21 minutes\n"},
      {1, 2500, "cyclemax: stdin:4: warning: this range takes about 84 minutes\n"},
      {1, 3600, "cyclemax: stdin:4: warning: this range takes about 2 hours\n"},
      // Hours up to two days, then days.
      {1, 86399, "cyclemax: stdin:4: warning: this range takes about 47 hours\n"},
      {1, 86400, "cyclemax: stdin:4: warning: this range takes about 2 days\n"},
      {1, 87300, "cyclemax: stdin:4: warning: this range takes about 2 days\n"},
      {1, 10000, "cyclemax: stdin:4: warning: this range takes about 5 hours\n"},
      {1, 1000000, "cyclemax: stdin:4: warning: this range takes about 23 days\n"},
  };
  for (const auto& c : cases) {
    Watching watching(true, false);
    // Each query is warned of on its own.
    for (int query = 0; query < 2; ++query) {
      watching.begin(0, 1, 1000000);
      EXPECT_EQ(watching.advanced(1999, c.done, c.total), "");
      EXPECT_EQ(watching.advanced(2000, c.done, c.total), c.warned) << c.total;
      // The same estimate later: told once.
      EXPECT_EQ(watching.advanced(4000, 2 * c.done, c.total), "") << c.total;
      EXPECT_EQ(watching.end(), "");
    }
  }
}

}  // namespace
}  // namespace cyclemax
