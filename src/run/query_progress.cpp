#include "run/query_progress.h"

#include <algorithm>

#include "platform/platform.h"

namespace cyclemax {
namespace {

// Shorter queries show nothing; a longer one's rate is steady by then.
constexpr std::uint64_t kFirstShownAfter = 2000;
// How often the line is drawn again, in milliseconds.
constexpr std::uint64_t kDrawnEvery = 500;
// A query whose estimate passes this, in seconds, is warned of away from a
// terminal.
constexpr double kLongQuery = 600;

}  // namespace

void QueryProgress::bind(TextOutput& line, TextOutput& errors, bool echoes) {
  line_ = &line;
  errors_ = &errors;
  echoes_ = echoes;
}

void QueryProgress::begin(std::int64_t first, std::int64_t second, std::uint64_t line) {
  echo_.first = first;
  echo_.second = second;
  // The rate is of the numbers the user asked about: the positive ones.
  const auto [low, high] = std::minmax(first, second);
  numbers_ = static_cast<std::uint64_t>(high - std::max<std::int64_t>(low, 1)) + 1;
  pair_line_ = line;
  started_ = platform::monotonic_milliseconds();
  next_look_ = started_ + kFirstShownAfter;
  warned_ = false;
}

void QueryProgress::advanced(std::uint64_t done, std::uint64_t total) {
  const std::uint64_t now = platform::monotonic_milliseconds();
  if (now < next_look_) {
    return;
  }
  next_look_ = now + kDrawnEvery;
  if (!looked_) {
    looked_ = true;
    at_terminal_ = platform::is_character_device(platform::standard_error());
    echo_.shown = echoes_ && platform::is_character_device(platform::standard_output());
  }
  const double share = static_cast<double>(done) / static_cast<double>(total);
  const double seconds = static_cast<double>(now - started_) / 1000;
  const double seconds_left = seconds / share - seconds;
  if (at_terminal_) {
    drawn_ = words::write_progress(
        *line_, echo_, drawn_, static_cast<std::uint32_t>(share * 1000),
        static_cast<std::uint64_t>(share * static_cast<double>(numbers_) / seconds),
        static_cast<std::uint64_t>(seconds_left));
  } else if (!warned_ && seconds + seconds_left > kLongQuery) {
    warned_ = true;
    words::write_long_query_warning(*errors_, pair_line_,
                                    static_cast<std::uint64_t>(seconds + seconds_left));
  }
}

void QueryProgress::erase() {
  words::write_progress_erased(*line_, echo_, drawn_);
  drawn_ = 0;
}

}  // namespace cyclemax
