/*
 * Keeps what a person is told of the first failure: a stream asks its result for an open note and
 * fills it, and the kind set there closes it to later failures, even once the number is taken.
 */
#include "streams/failure_note.h"

#include <algorithm>

#include "streams/io_result.h"

namespace cyclemax {

FailureNote* IoResult::open_note() const {
  return note_ != nullptr && note_->kind() == FailureNote::Kind::none ? note_ : nullptr;
}

void FailureNote::bad_token(std::uint64_t at_line, std::uint64_t at_column, std::string_view text,
                            Kind why) {
  kind_ = why;
  line_ = at_line;
  column_ = at_column;
  token_length_ = static_cast<std::uint32_t>(text.size());
  // A token of 100 bytes leaves 40 here, while token_length_ stays 100 to show the cut.
  std::copy_n(text.data(), std::min<std::size_t>(text.size(), kShownToken), token_);
}

void FailureNote::input_ended(std::uint64_t last_line, Kind why) {
  kind_ = why;
  line_ = last_line;
}

void FailureNote::system_failure(Kind failed, std::string_view system_text) {
  kind_ = failed;
  cause_length_ = static_cast<std::uint32_t>(std::min<std::size_t>(system_text.size(), kCauseSize));
  std::copy_n(system_text.data(), cause_length_, cause_);
}

std::string_view FailureNote::token() const {
  return {token_, std::min(token_length_, kShownToken)};
}

}  // namespace cyclemax
