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

// A sign, a prefix and digits all of its base: a number, whether or not it
// fits.
bool is_well_formed(std::string_view token) {
  if (token.starts_with('-') || token.starts_with('+')) {
    token.remove_prefix(1);
  }
  int base = 10;
  if (token.starts_with('$') || token.starts_with('&') || token.starts_with('%')) {
    base = token.front() == '$' ? 16 : token.front() == '&' ? 8 : 2;
    token.remove_prefix(1);
  }
  if (token.empty()) {
    return false;
  }
  for (const char c : token) {
    const int digit = digit_value(c);
    if (digit < 0 || digit >= base) {
      return false;
    }
  }
  return true;
}

// Why a token at `first_byte` of the input is not a number, as far as a
// person can be told more than that.
FailureNote::Kind why_not_a_number(std::string_view token, bool first_byte) {
  // Text saved with a byte-order mark shows it first, before any number.
  if (first_byte) {
    if (token.starts_with("\xEF\xBB\xBF")) {
      return FailureNote::Kind::utf8_mark;
    }
    if (token.starts_with("\xFF\xFE") || token.starts_with("\xFE\xFF")) {
      return FailureNote::Kind::utf16_mark;
    }
  }
  return is_well_formed(token) ? FailureNote::Kind::out_of_range : FailureNote::Kind::bad_token;
}

bool fits_sixteen_bits(std::int32_t value) { return value >= -32768 && value <= 32767; }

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
  warnings = Warnings{};
  ran_out = false;
  ran_out_line = 0;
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
    gathered += count;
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
  } else {
    const std::string_view taken(buffer + first, at - first);
    // Cut at its longest, with the rest of it still in the buffer.
    if (taken.size() == kMaxTokenLength && !is_whitespace(buffer[at])) {
      warnings.note(Warnings::Kind::split_token, lines.line(), lines.column(first), taken,
                    kMaxTokenLength);
    }
    if (!fits_sixteen_bits(*converted)) {
      note_if_held(taken, *converted, lines.line(), lines.column(first));
    }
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
        ran_out = true;
        ran_out_line = lines.last_line(position);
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
  const std::string_view taken(token, length);
  const std::optional<std::int32_t> value = convert_integer(taken);
  if (!value) {
    record_bad_token(taken);
    return 0;
  }
  // Where the token began: it holds no line end.
  const std::uint64_t line = lines.line();
  const std::uint64_t column = lines.column(position) - length;
  // A token cut at its longest is told only when the cut part stands as a
  // number; otherwise the stop tells of it.
  if (length == kMaxTokenLength && !exhausted() && !is_whitespace(buffer[position])) {
    warnings.note(Warnings::Kind::split_token, line, column, taken, length);
  }
  if (!fits_sixteen_bits(*value)) {
    note_if_held(taken, *value, line, column);
  }
  return *value;
}

void TextInput::note_if_held(std::string_view token, std::int32_t value, std::uint64_t line,
                             std::uint64_t column) {
  const auto held = static_cast<std::int16_t>(value);
  warnings.note(Warnings::Kind::held, line, column, token, static_cast<std::uint32_t>(token.size()),
                held);
}

void TextInput::note_below_one(std::int16_t first, std::int16_t second) {
  warnings.note(Warnings::Kind::below_one, lines.last_line(position), 0, {}, 0,
                std::min(first, second), std::max(first, second));
}

void TextInput::note_rest_in_buffer(std::uint32_t from, std::uint32_t to) {
  while (from < to && kind_of(buffer[from]) == kSpacing) {
    ++from;
  }
  if (from == to) {
    return;
  }
  std::uint32_t last = to;
  while (kind_of(buffer[last - 1]) == kSpacing) {
    --last;
  }
  const std::string_view rest(buffer + from, last - from);
  warnings.note(Warnings::Kind::rest_dropped, lines.line(), lines.column(from), rest,
                static_cast<std::uint32_t>(rest.size()));
}

void TextInput::record_bad_token(std::string_view token) const {
  // The token may have begun in the buffer before; it holds no line end, so
  // its place follows from where it ends.
  if (FailureNote* note = open_note(*result)) {
    const std::uint64_t column = lines.column(position) - token.size();
    note->bad_token(lines.line(), column, token,
                    why_not_a_number(token, lines.line() == 1 && column == 1));
  }
  result->record(kInvalidNumber);
}

void TextInput::record_input_ended() const {
  if (FailureNote* note = open_note(*result)) {
    note->input_ended(lines.last_line(position), ran_out ? FailureNote::Kind::blank_line_ended
                                                         : FailureNote::Kind::input_ended);
  }
  result->record(kInvalidNumber);
}

void TextInput::skip_line() {
  // The statement ends here: a number it took from whitespace alone is
  // told as missing, unless the statement failed.
  const bool missing = ran_out;
  ran_out = false;
  if (result->failed()) {
    return;
  }
  if (missing) {
    warnings.note(Warnings::Kind::second_missing, ran_out_line, 0);
  }
  DroppedText dropped;
  skip_line_noting(dropped);
  if (dropped.length > 0) {
    warnings.note(Warnings::Kind::rest_dropped, dropped.line, dropped.column,
                  std::string_view(dropped.kept, std::min(dropped.length, Warnings::kShownText)),
                  dropped.length);
  }
}

void TextInput::DroppedText::take(char byte, const LineCount& lines, std::uint32_t index) {
  const bool spacing = kind_of(byte) == kSpacing;
  if (taken == 0 && spacing) {
    return;
  }
  if (taken == 0) {
    line = lines.line();
    column = lines.column(index);
  }
  if (taken < Warnings::kShownText) {
    kept[taken] = byte;
  }
  ++taken;
  if (!spacing) {
    length = taken;
  }
}

void TextInput::skip_line_noting(DroppedText& dropped) {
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
    } else {
      dropped.take(byte, lines, position);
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
  note_rest_in_buffer(from, at);
  lines.take_line_end(buffer, at);
  if (buffer[at] == '\r' && buffer[at + 1] == '\n') {
    lines.take_line_end(buffer, ++at);
  }
  position = at + 1;
  return true;
}

bool TextInput::at_end() {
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
