#pragma once

#include <cstdint>
#include <string_view>

#include "textio/io_result.h"

namespace cyclemax {

// What the one line on standard error says about the failure a run stopped
// on: kept when the failure is recorded, since the report written after it
// may fail in turn and leave the system's error behind.
struct FailureNote {
  // A token that is not a number may be one beyond its range, or begin with
  // the byte-order mark of text saved in an encoding this input is not; an
  // input may end where a number should follow, or in a blank line where a
  // pair should begin.
  enum class Kind : std::uint8_t {
    none,
    bad_token,
    out_of_range,
    utf8_mark,
    utf16_mark,
    input_ended,
    blank_line_ended,
    read_failed,
    write_failed,
  };

  // A longer token is shown cut, and marked so.
  static constexpr std::uint32_t kShownToken = 40;
  static constexpr std::uint32_t kCauseSize = 256;

  Kind kind = Kind::none;
  std::uint64_t line = 0;
  std::uint64_t column = 0;
  std::uint32_t token_length = 0;
  std::uint32_t cause_length = 0;
  char token[kShownToken]{};
  char cause[kCauseSize]{};

  void bad_token(std::uint64_t at_line, std::uint64_t at_column, std::string_view text,
                 Kind why = Kind::bad_token);
  void input_ended(std::uint64_t last_line, Kind why = Kind::input_ended);
  // The system's words for the failure just met, or none for a write that
  // took nothing.
  void system_failure(Kind failed, std::string_view system_text);
};

// The note a failure being recorded should fill: none when an earlier
// failure already holds it, or when nobody keeps notes for this stream.
inline FailureNote* open_note(IoResult& result) {
  return result.note != nullptr && result.note->kind == FailureNote::Kind::none ? result.note
                                                                                : nullptr;
}

}  // namespace cyclemax
