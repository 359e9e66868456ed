/*
 * Fills a failure note in place, overwriting the kind it holds; open_note is what keeps the first
 * failure.
 */
#include "textio/failure_note.h"

#include <algorithm>

namespace cyclemax {

void FailureNote::bad_token(std::uint64_t at_line, std::uint64_t at_column, std::string_view text,
                            Kind why) {
  kind = why;
  line = at_line;
  column = at_column;
  // The full length, not the copied one: 50 here beside 40 bytes kept tells that the token was
  // cut.
  token_length = static_cast<std::uint32_t>(text.size());
  std::copy_n(text.data(), std::min<std::size_t>(text.size(), kShownToken), token);
}

void FailureNote::input_ended(std::uint64_t last_line, Kind why) {
  kind = why;
  line = last_line;
}

void FailureNote::system_failure(Kind failed, std::string_view system_text) {
  kind = failed;
  cause_length = static_cast<std::uint32_t>(std::min<std::size_t>(system_text.size(), kCauseSize));
  std::copy_n(system_text.data(), cause_length, cause);
}

}  // namespace cyclemax
