#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/platform.h"
#include "textio/io_result.h"
#include "textio/line_count.h"

namespace cyclemax {

inline constexpr std::uint32_t kStreamBufferSize = 256;
inline constexpr std::uint32_t kMaxTokenLength = 255;
inline constexpr char kEndOfInputMark = 0x1A;

constexpr bool is_whitespace(char byte) {
  return byte == '\t' || byte == '\n' || byte == '\r' || byte == ' ';
}

// Decimal with an optional sign, or '$' hexadecimal, '%' binary, '&' octal.
// Decimal must fit a signed 32-bit value; the prefixed bases take any 32-bit
// pattern. Empty when the token is not a number.
std::optional<std::int32_t> convert_integer(std::string_view token);

// Integer tokens, line skips and the end test over one input handle.
struct TextInput {
  platform::Handle handle{};
  IoResult* result = nullptr;
  bool console = false;
  std::uint32_t position = 0;
  std::uint32_t end = 0;
  char buffer[kStreamBufferSize]{};
  // The bytes of every buffer before this one.
  LineCount lines;

  void bind(platform::Handle input, IoResult& failures);

  // After a refill that leaves the buffer exhausted, the input has ended.
  void refill();
  std::int32_t read_integer();
  void skip_line();
  bool at_end();

  [[nodiscard]] bool exhausted() const { return position >= end; }

  // read_integer a byte at a time, refilling wherever the buffer ends: the
  // reference for the path that takes a token where it lies.
  std::int32_t read_integer_at_any_byte();
  // The same token when it lies whole in the buffer, taken where it lies;
  // false, with nothing taken, when it does not.
  bool read_integer_in_buffer(std::int32_t& value);

 private:
  // With `position` just past the token.
  void record_bad_token(std::string_view token);
  void record_input_ended();
};

}  // namespace cyclemax
