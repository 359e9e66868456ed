#pragma once

#include <cstdint>
#include <string_view>

namespace cyclemax {

// What the line on standard error says about the failure a run stopped on:
// kept when the failure is recorded, since the report written after it may
// fail in turn and leave the system's error behind.
class FailureNote {
 public:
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

  void bad_token(std::uint64_t at_line, std::uint64_t at_column, std::string_view text, Kind why);
  void input_ended(std::uint64_t last_line, Kind why);
  // The system's words for the failure just met, or none for a write that
  // took nothing.
  void system_failure(Kind failed, std::string_view system_text);

  [[nodiscard]] Kind kind() const { return kind_; }
  [[nodiscard]] std::uint64_t line() const { return line_; }
  [[nodiscard]] std::uint64_t column() const { return column_; }
  // What is kept of the token, and how long it was.
  [[nodiscard]] std::string_view token() const;
  [[nodiscard]] std::uint32_t token_length() const { return token_length_; }
  [[nodiscard]] std::string_view cause() const { return {cause_, cause_length_}; }

 private:
  Kind kind_ = Kind::none;
  std::uint64_t line_ = 0;
  std::uint64_t column_ = 0;
  std::uint32_t token_length_ = 0;
  std::uint32_t cause_length_ = 0;
  char token_[kShownToken]{};
  char cause_[kCauseSize]{};
};

}  // namespace cyclemax
