#include "streams/text_input.h"

#include <algorithm>
#include <optional>

#include "streams/failure_note.h"

namespace cyclemax {
namespace {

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
  return std::ranges::all_of(token, [base](char c) {
    const int digit = digit_value(c);
    return digit >= 0 && digit < base;
  });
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

bool fits_sixteen_bits(std::int64_t value) { return value >= -32768 && value <= 32767; }

}  // namespace

void TextInput::bind(platform::Handle input, IoResult& failures, std::uint32_t refill_size,
                     bool single_reads, bool wide) {
  handle_ = input;
  result_ = &failures;
  // Asked in every mode, so that the calls of a run do not depend on it.
  const bool console = platform::is_character_device(input);
  single_read_ = console || single_reads;
  counts_gathering_ = single_reads && !console;
  wide_ = wide;
  gathering_ = 0;
  refill_size_ = refill_size;
  position_ = 0;
  end_ = 0;
  buffer_[0] = kScanStop;
  lines_ = LineCount{};
  warnings_ = Warnings{};
  ran_out_ = false;
  ran_out_line_ = 0;
}

void TextInput::refill() {
  lines_.next_buffer(buffer_, end_);
  std::uint32_t gathered = 0;
  // A console hands over what was typed; waiting for more would keep a typed
  // line from being answered.
  for (;;) {
    std::uint32_t count = 0;
    if (!platform::read_bytes(handle_, buffer_ + gathered, refill_size_ - gathered, count)) {
      if (FailureNote* note = result_->open_note()) {
        note->system_failure(FailureNote::Kind::read_failed, platform::last_error_text());
      }
      result_->record(platform::last_error_number());
      break;
    }
    if (count == 0) {
      if (gathering_ == 0) {
        break;
      }
      // Gathering, this would have ended a refill that holds bytes, and
      // the next would read on: not the end of the input.
      gathering_ = 0;
      continue;
    }
    gathered += count;
    if (counts_gathering_) {
      gathering_ = (gathering_ + count) % kRefillSize;
    }
    if (single_read_ || gathered == refill_size_) {
      break;
    }
  }
  position_ = 0;
  end_ = gathered;
  // Only a refill writes the buffer, so the stop stays put until the next.
  buffer_[end_] = kScanStop;
}

std::optional<std::int64_t> TextInput::convert(std::string_view token) const {
  if (wide_) {
    return convert_integer<64>(token);
  }
  return convert_integer<32>(token);
}

std::int64_t TextInput::scan_other_token(std::uint32_t from) {
  if (result_->failed()) {
    return 0;
  }
  const char* const end = buffer_ + end_;
  const char* first = buffer_ + from;
  // The usual scan takes spaces and tabs, and stops at a line end, or at
  // the token.
  const bool line_ends = is_whitespace(*first);
  while (first < end && is_whitespace(*first)) {
    ++first;
  }
  const char* last = first;
  // Cut at its longest: what follows begins the next token.
  const char* const longest = first + std::min<std::ptrdiff_t>(kMaxTokenLength, end - first);
  while (last < longest && !is_whitespace(*last)) {
    ++last;
  }
  // Whether the token, or the whitespace before none, goes on past the
  // end, only a refill tells.
  if (last == end) {
    const std::int64_t value = read_token_across_refill();
    if (result_->failed()) {
      position_ = end_;
    }
    return value;
  }
  const auto start = static_cast<std::uint32_t>(first - buffer_);
  if (line_ends) {
    lines_.take_whitespace(buffer_, position_, start);
  }
  position_ = static_cast<std::uint32_t>(last - buffer_);
  const std::string_view token(first, static_cast<std::size_t>(last - first));
  const std::optional<std::int64_t> converted = convert(token);
  if (!converted) {
    record_bad_token(token);
    position_ = end_;
    return 0;
  }
  note_token(token, *converted, token.size() == kMaxTokenLength && !is_whitespace(*last),
             lines_.line(), lines_.column(start));
  return *converted;
}

std::int64_t TextInput::read_token_across_refill() {
  if (exhausted()) {
    refill();
  }
  // Whitespace that ran into the end before this token ended the input
  // there, whatever a later read of a growing file brings.
  if (exhausted() || ran_out_) {
    record_input_ended();
    return 0;
  }
  // Whitespace that runs into the end of input is not an error; only a
  // read that finds nothing at all is.
  while (is_whitespace(buffer_[position_])) {
    if (buffer_[position_] == '\n' || buffer_[position_] == '\r') {
      lines_.take_line_end(buffer_, position_);
    }
    ++position_;
    if (exhausted()) {
      refill();
      if (exhausted()) {
        ran_out_ = true;
        ran_out_line_ = lines_.last_line(position_);
        return 0;
      }
    }
  }
  char token[kMaxTokenLength];
  std::uint32_t length = 0;
  // Local copies between refills: each byte copied could alias the
  // members, as far as the compiler knows.
  std::uint32_t at = position_;
  std::uint32_t end = end_;
  do {
    token[length++] = buffer_[at++];
    if (at >= end) {
      position_ = at;
      refill();
      at = position_;
      end = end_;
    }
  } while (at < end && length < kMaxTokenLength && !is_whitespace(buffer_[at]));
  position_ = at;
  const std::string_view taken(token, length);
  const std::optional<std::int64_t> value = convert(taken);
  if (!value) {
    record_bad_token(taken);
    return 0;
  }
  // Where the token began: it holds no line end. A token cut at its
  // longest is told only when the cut part stands as a number; otherwise
  // the stop tells of it.
  note_token(taken, *value,
             length == kMaxTokenLength && !exhausted() && !is_whitespace(buffer_[position_]),
             lines_.line(), lines_.column(position_) - length);
  return *value;
}

void TextInput::note_held(std::uint32_t first, std::uint32_t end, std::int64_t value) {
  note_token(std::string_view(buffer_ + first, end - first), value, false, lines_.line(),
             lines_.column(first));
}

void TextInput::note_token(std::string_view token, std::int64_t value, bool cut, std::uint64_t line,
                           std::uint64_t column) {
  if (cut) {
    warnings_.note(Warnings::Kind::split_token, line, column, token, kMaxTokenLength);
  }
  if (!wide_ && !fits_sixteen_bits(value)) {
    warnings_.note(Warnings::Kind::held, line, column, token,
                   static_cast<std::uint32_t>(token.size()), static_cast<std::int16_t>(value));
  }
}

void TextInput::note_below_one(std::int64_t first, std::int64_t second) {
  warnings_.note(Warnings::Kind::below_one, lines_.last_line(position_), 0, {}, 0,
                 std::min(first, second), std::max(first, second));
}

void TextInput::record_bad_token(std::string_view token) const {
  // The token may have begun in the buffer before; it holds no line end, so
  // its place follows from where it ends.
  if (FailureNote* note = result_->open_note()) {
    const std::uint64_t column = lines_.column(position_) - token.size();
    note->bad_token(lines_.line(), column, token,
                    why_not_a_number(token, lines_.line() == 1 && column == 1));
  }
  result_->record(kInvalidNumber);
}

void TextInput::record_input_ended() const {
  if (FailureNote* note = result_->open_note()) {
    note->input_ended(lines_.last_line(position_), ran_out_ ? FailureNote::Kind::blank_line_ended
                                                            : FailureNote::Kind::input_ended);
  }
  result_->record(kInvalidNumber);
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

void TextInput::skip_rest_of_line() {
  // The statement ends here: a number it took from whitespace alone is
  // told as missing, unless the statement failed.
  if (ran_out_) [[unlikely]] {
    ran_out_ = false;
    if (!result_->failed()) {
      warnings_.note(Warnings::Kind::second_missing, ran_out_line_, 0);
    }
  }
  if (result_->failed()) {
    return;
  }
  // Spaces and tabs, then a line end, all in the buffer: the usual line
  // that goes on past the pair drops nothing.
  std::uint32_t at = position_;
  while (kind_of(buffer_[at]) == kSpacing) {
    ++at;
  }
  if (take_line_end_at(at)) {
    return;
  }
  if (exhausted()) {
    refill();
    if (exhausted()) {
      return;
    }
  }
  DroppedText dropped;
  char byte = 0;
  // A line skip begins past a token, or past a CR it took with the LF
  // after it: no LF it meets in the loop completes a CR.
  do {
    byte = buffer_[position_];
    // Stop on LF before refilling, so a typed line needs no further key.
    if (byte == '\n') {
      lines_.take_new_line_end(++position_);
      break;
    }
    if (byte == '\r') {
      lines_.take_new_line_end(position_ + 1);
    } else {
      dropped.take(byte, lines_, position_);
    }
    ++position_;
    if (exhausted()) {
      refill();
      if (exhausted()) {
        break;
      }
    }
    // A CR LF is taken whole, also where a refill falls between the two.
    if (byte == '\r' && buffer_[position_] == '\n') {
      lines_.take_line_end(buffer_, position_++);
    }
  } while (byte != '\r');
  // Its first byte was no space or tab, so any byte taken is text dropped.
  if (dropped.taken > 0) [[unlikely]] {
    warnings_.note(Warnings::Kind::rest_dropped, dropped.line, dropped.column,
                   std::string_view(dropped.kept, std::min(dropped.length, Warnings::kShownText)),
                   dropped.length);
  }
}

bool TextInput::at_end() {
  if (result_->failed()) {
    return true;
  }
  if (exhausted()) {
    refill();
    if (exhausted()) {
      return true;
    }
  }
  return buffer_[position_] == kEndOfInputMark;
}

}  // namespace cyclemax
