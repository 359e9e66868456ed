#include "textio/text_input.h"

#include "textio/failure_note.h"

namespace cyclemax {
namespace {

constexpr int digit_value(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  return -1;
}

constexpr std::uint32_t kMaxUnsigned = 0xFFFFFFFFU;
constexpr std::uint32_t kMaxSigned = 0x7FFFFFFFU;

// The form nearly every token takes, a sign and one to nine decimal digits:
// they cannot overflow. Empty for any other token, which may still be a
// number.
std::optional<std::int32_t> convert_short_decimal(std::string_view token) {
  std::size_t at = 0;
  bool negative = false;
  if (!token.empty() && (token[0] == '-' || token[0] == '+')) {
    negative = token[0] == '-';
    at = 1;
  }
  if (token.size() == at || token.size() - at > 9) {
    return std::nullopt;
  }
  std::uint32_t sum = 0;
  for (; at < token.size(); ++at) {
    const auto digit = static_cast<std::uint32_t>(static_cast<unsigned char>(token[at])) - '0';
    if (digit > 9) {
      return std::nullopt;
    }
    sum = sum * 10 + digit;
  }
  return static_cast<std::int32_t>(negative ? 0U - sum : sum);
}

}  // namespace

std::optional<std::int32_t> convert_integer(std::string_view token) {
  if (const std::optional<std::int32_t> value = convert_short_decimal(token)) {
    return value;
  }
  std::size_t at = 0;
  while (at < token.size() && (token[at] == ' ' || token[at] == '\t')) {
    ++at;
  }
  bool negative = false;
  if (at < token.size() && (token[at] == '-' || token[at] == '+')) {
    negative = token[at] == '-';
    ++at;
  }
  std::uint32_t base = 10;
  if (at < token.size()) {
    const char prefix = token[at];
    if (prefix == '$' || prefix == '&') {
      base = prefix == '$' ? 16 : 8;
      ++at;
      // Leading zeros go, but never the last character: "$0" is zero.
      while (at + 1 < token.size() && token[at] == '0') {
        ++at;
      }
    } else if (prefix == '%') {
      base = 2;
      ++at;
    }
  }
  if (at == token.size()) {
    return std::nullopt;
  }
  // Decimal is bounded by the signed range (one more when negative); the
  // prefixed bases by the full unsigned range.
  const std::uint32_t limit = base == 10 ? kMaxSigned + (negative ? 1U : 0U) : kMaxUnsigned;
  std::uint32_t value = 0;
  for (; at < token.size(); ++at) {
    const int digit = digit_value(token[at]);
    if (digit < 0 || static_cast<std::uint32_t>(digit) >= base) {
      return std::nullopt;
    }
    const auto d = static_cast<std::uint32_t>(digit);
    if (value > kMaxUnsigned / base) {
      return std::nullopt;
    }
    const std::uint32_t shifted = value * base;
    if (shifted > limit - d) {
      return std::nullopt;
    }
    value = shifted + d;
  }
  if (negative) {
    value = 0U - value;  // unsigned, so -2147483648 negates without overflow
  }
  return static_cast<std::int32_t>(value);
}

void TextInput::bind(platform::Handle input, IoResult& failures, std::uint32_t size,
                     bool single_reads) {
  handle = input;
  result = &failures;
  // Asked in every mode, so that the calls of a run do not depend on it.
  const bool console = platform::is_character_device(input);
  single_read = console || single_reads;
  counts_gathering = single_reads && !console;
  gathering = 0;
  refill_size = size;
  position = 0;
  end = 0;
  lines = LineCount{};
}

void TextInput::refill() {
  lines.next_buffer(buffer, end);
  std::uint32_t gathered = 0;
  // A console hands over what was typed; waiting for more would keep a typed
  // line from being answered.
  for (;;) {
    std::uint32_t count = 0;
    if (!platform::read_bytes(handle, buffer + gathered, refill_size - gathered, count)) {
      if (FailureNote* note = open_note(*result)) {
        note->system_failure(FailureNote::Kind::read_failed, platform::last_error_text());
      }
      result->record(platform::last_error_number());
      break;
    }
    if (count == 0) {
      if (gathering == 0) {
        break;
      }
      // Gathering, this would have ended a refill that holds bytes, and
      // the next would read on: not the end of the input.
      gathering = 0;
      continue;
    }
    gathered += count < refill_size - gathered ? count : refill_size - gathered;
    if (counts_gathering) {
      gathering = (gathering + count) % kStreamBufferSize;
    }
    if (single_read || gathered == refill_size) {
      break;
    }
  }
  position = 0;
  end = gathered;
}

std::int32_t TextInput::read_other_integer() {
  std::int32_t value = 0;
  if (!result->failed() && read_integer_in_buffer(value)) {
    return value;
  }
  return read_integer_at_any_byte();
}

bool TextInput::read_integer_in_buffer(std::int32_t& value) {
  std::uint32_t at = position;
  while (at < end && is_whitespace(buffer[at])) {
    ++at;
  }
  const std::uint32_t first = at;
  // Only a token whose whitespace, or its cut at the longest, comes before
  // the buffer ends, so that no refill falls inside it.
  while (at < end && at - first < kMaxTokenLength && !is_whitespace(buffer[at])) {
    ++at;
  }
  // Also when only whitespace was left.
  if (at == end) {
    return false;
  }
  lines.take_whitespace(buffer, position, first);
  position = at;
  const std::optional<std::int32_t> converted =
      convert_integer(std::string_view(buffer + first, at - first));
  if (!converted) {
    record_bad_token(std::string_view(buffer + first, at - first));
  }
  value = converted.value_or(0);
  return true;
}

std::int32_t TextInput::read_integer_at_any_byte() {
  if (result->failed()) {
    return 0;
  }
  if (exhausted()) {
    refill();
  }
  if (exhausted()) {
    record_input_ended();
    return 0;
  }
  // Whitespace that runs into the end of input is not an error; only a
  // read that finds nothing at all is.
  while (is_whitespace(buffer[position])) {
    if (buffer[position] == '\n' || buffer[position] == '\r') {
      lines.take_line_end(buffer, position);
    }
    ++position;
    if (exhausted()) {
      refill();
      if (exhausted()) {
        return 0;
      }
    }
  }
  char token[kMaxTokenLength];
  std::uint32_t length = 0;
  do {
    token[length++] = buffer[position++];
    if (exhausted()) {
      refill();
    }
  } while (!exhausted() && length < kMaxTokenLength && !is_whitespace(buffer[position]));
  const std::optional<std::int32_t> value = convert_integer(std::string_view(token, length));
  if (!value) {
    record_bad_token(std::string_view(token, length));
    return 0;
  }
  return *value;
}

void TextInput::record_bad_token(std::string_view token) const {
  // The token may have begun in the buffer before; it holds no line end, so
  // its place follows from where it ends.
  if (FailureNote* note = open_note(*result)) {
    note->bad_token(lines.line(), lines.column(position) - token.size(), token);
  }
  result->record(kInvalidNumber);
}

void TextInput::record_input_ended() const {
  if (FailureNote* note = open_note(*result)) {
    note->input_ended(lines.last_line(position));
  }
  result->record(kInvalidNumber);
}

void TextInput::skip_line() {
  if (result->failed()) {
    return;
  }
  if (exhausted()) {
    refill();
    if (exhausted()) {
      return;
    }
  }
  char byte = 0;
  do {
    byte = buffer[position];
    // Stop on LF before refilling, so a typed line needs no further key.
    if (byte == '\n') {
      lines.take_line_end(buffer, position++);
      return;
    }
    if (byte == '\r') {
      lines.take_line_end(buffer, position);
    }
    ++position;
    if (exhausted()) {
      refill();
      if (exhausted()) {
        return;
      }
    }
  } while (byte != '\r');
  if (buffer[position] == '\n') {
    lines.take_line_end(buffer, position++);
  }
}

bool TextInput::skip_line_in_buffer(std::uint32_t from) {
  // A line end put after the bytes stops the scan without a test of each
  // position.
  buffer[end] = '\n';
  const char* line_end = buffer + from;
  while (kind_of(*line_end) != kLineEnd) {
    ++line_end;
  }
  auto at = static_cast<std::uint32_t>(line_end - buffer);
  // Whether an LF follows a CR that ends the buffer, only a refill tells.
  if (at + 1 >= end && (at == end || buffer[at] == '\r')) {
    return false;
  }
  lines.take_line_end(buffer, at);
  if (buffer[at] == '\r' && buffer[at + 1] == '\n') {
    lines.take_line_end(buffer, ++at);
  }
  position = at + 1;
  return true;
}

bool TextInput::at_end_after_refill() {
  if (result->failed()) {
    return true;
  }
  if (exhausted()) {
    refill();
    if (exhausted()) {
      return true;
    }
  }
  return buffer[position] == kEndOfInputMark;
}

}  // namespace cyclemax
