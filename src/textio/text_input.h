#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/platform.h"
#include "textio/io_result.h"
#include "textio/line_count.h"
#include "textio/warnings.h"

namespace cyclemax {

inline constexpr std::uint32_t kStreamBufferSize = 256;
// What a refill asks for, and what answers gather into, when a user trades
// promptness for fewer calls.
inline constexpr std::uint32_t kBlockSize = 65536;
inline constexpr std::uint32_t kMaxTokenLength = 255;
inline constexpr char kEndOfInputMark = 0x1A;
// Put after the bytes in the buffer: it is neither whitespace, a sign nor a
// digit, so a scan stops on it without a test of each position.
inline constexpr char kScanStop = '\0';

constexpr bool is_whitespace(char byte) {
  return byte == '\t' || byte == '\n' || byte == '\r' || byte == ' ';
}

// What the scan of a token in the buffer makes of each byte: a decimal
// digit's value, or one of the kinds below. One look-up per byte tells all
// it asks. A line end is whitespace of its own kind: the scan ends a token
// on it but never passes it, so that each line end is noted where it is
// taken.
inline constexpr std::uint8_t kSpacing = 10;
inline constexpr std::uint8_t kLineEnd = 11;
inline constexpr std::uint8_t kOtherByte = 12;
inline constexpr std::uint8_t kMinus = 13;
inline constexpr std::uint8_t kPlus = 14;
inline constexpr auto kByteKinds = [] {
  std::array<std::uint8_t, 256> kinds{};
  for (std::size_t byte = 0; byte < kinds.size(); ++byte) {
    kinds[byte] = kOtherByte;
    if (byte >= '0' && byte <= '9') {
      kinds[byte] = static_cast<std::uint8_t>(byte - '0');
    } else if (byte == '\n' || byte == '\r') {
      kinds[byte] = kLineEnd;
    } else if (is_whitespace(static_cast<char>(byte))) {
      kinds[byte] = kSpacing;
    }
  }
  kinds['-'] = kMinus;
  kinds['+'] = kPlus;
  return kinds;
}();

constexpr std::uint32_t kind_of(char byte) { return kByteKinds[static_cast<unsigned char>(byte)]; }

// A number as read and held in 16 bits, with no range check: 65535 becomes
// -1. When its token was already the plain text of the held value (a sign
// only when negative, no leading zero), `text` points at that token in the
// input buffer, valid until the next read: the number is echoed by copying
// kEchoCopy bytes from there rather than formatted. Null otherwise.
struct HeldNumber {
  std::int16_t value = 0;
  std::uint32_t length = 0;
  const char* text = nullptr;
};
// "-32768" and a little more: one fixed-size copy does for every length.
inline constexpr std::uint32_t kEchoCopy = 8;

// Decimal with an optional sign, or '$' hexadecimal, '%' binary, '&' octal.
// Decimal must fit a signed 32-bit value; the prefixed bases take any 32-bit
// pattern. Empty when the token is not a number.
std::optional<std::int32_t> convert_integer(std::string_view token);

// Integer tokens, line skips and the end test over one input handle.
struct TextInput {
  platform::Handle handle{};
  IoResult* result = nullptr;
  // Each refill is one read, which takes what has arrived.
  bool single_read = false;
  // Read so where the input is no console: how far the refill that gathers
  // up to kStreamBufferSize bytes would have got, so that the input ends
  // where it would end for that refill. A read of nothing ends the input
  // only when such a refill would have made it first.
  bool counts_gathering = false;
  std::uint32_t gathering = 0;
  std::uint32_t refill_size = kStreamBufferSize;
  std::uint32_t position = 0;
  std::uint32_t end = 0;
  // One byte more than a refill takes, for a stop put after the bytes
  // (kScanStop, or a line end for skip_line_in_buffer), and room for a
  // HeldNumber's copy from a token that ends at the last byte.
  char buffer[kBlockSize + kEchoCopy]{};
  // The line ends taken so far, to place a failure or a warning.
  LineCount lines;
  // What was taken as other than it reads.
  Warnings warnings;
  // The last read found only whitespace before the end and yielded 0: a
  // number missing, unless the next read of the statement finds nothing at
  // all, which makes the whitespace a blank line where a pair should begin.
  bool ran_out = false;
  std::uint64_t ran_out_line = 0;

  // A console is always read one read at a time; `single_reads` reads any
  // input so. `size` is what a refill asks for, at most kBlockSize.
  void bind(platform::Handle input, IoResult& failures, std::uint32_t size = kStreamBufferSize,
            bool single_reads = false);

  // After a refill that leaves the buffer exhausted, the input has ended.
  void refill();
  std::int32_t read_integer() {
    std::int32_t value = 0;
    if (!result->failed() && read_decimal_in_buffer(value)) {
      return value;
    }
    return read_other_integer();
  }
  void skip_line();
  // Text a line skip drops, as it is taken: where its first byte other
  // than a space or tab stood, and up to its last such byte.
  struct DroppedText {
    std::uint64_t line = 0;
    std::uint64_t column = 0;
    std::uint32_t taken = 0;
    std::uint32_t length = 0;
    char kept[Warnings::kShownText]{};

    void take(char byte, const LineCount& lines, std::uint32_t index);
  };
  void skip_line_noting(DroppedText& dropped);
  // skip_line from buffer[from] when the line's end lies in the buffer, so
  // that no refill can come between: a CR followed there by an LF or by any
  // other byte. False, with nothing taken, otherwise. Either way, text
  // dropped before the line end is noted.
  bool skip_line_in_buffer(std::uint32_t from);
  bool at_end();

  [[nodiscard]] bool exhausted() const { return position >= end; }

  // read_integer a byte at a time, refilling wherever the buffer ends: the
  // reference for the path that takes a token where it lies.
  std::int32_t read_integer_at_any_byte();
  // The same token when it lies whole in the buffer, taken where it lies;
  // false, with nothing taken, when it does not.
  bool read_integer_in_buffer(std::int32_t& value);

  // read_integer() into each of `values` in turn, then skip_line(): a
  // read statement. When its tokens are the usual ones and lie in the
  // buffer, they are taken in one pass, after one test.
  template <typename... Values>
  void read_line(Values&... values) {
    if (!result->failed()) {
      buffer[end] = kScanStop;
      const char* at = buffer + position;
      // Nothing is kept unless all are taken; otherwise the statement goes
      // an operation at a time from where it started.
      if ((take_decimal(at, values) && ...)) {
        const auto after = static_cast<std::uint32_t>(at - buffer);
        // skip_line would take just this byte.
        if (*at == '\n') {
          position = after + 1;
          lines.take_line_feed_after_token(after);
          return;
        }
        // A CR LF too; the byte after the CR is at most the stop.
        if (at[0] == '\r' && at[1] == '\n') {
          position = after + 2;
          lines.take_line_feed_after_token(after + 1);
          return;
        }
        if (skip_line_in_buffer(after)) {
          return;
        }
        // The rest of the line runs into a refill, which would replace the
        // texts kept.
        position = after;
        (forget_text(values), ...);
        skip_line();
        return;
      }
    }
    (assign(values, read_integer()), ...);
    skip_line();
    note_range(values...);
  }
  // A pair held with a number below 1, which the fast ways never take.
  void note_range(const HeldNumber& first, const HeldNumber& second) {
    if ((first.value < 1 || second.value < 1) && !result->failed()) {
      note_below_one(first.value, second.value);
    }
  }
  template <typename... Values>
  void note_range(const Values&... /*values*/) {}
  void note_below_one(std::int16_t first, std::int16_t second);

  // The form nearly every token takes, a sign and up to nine decimal digits
  // that lie whole in the buffer, read in one pass over its bytes: they
  // cannot overflow. False, with nothing taken, for any other token.
  bool read_decimal_in_buffer(std::int32_t& value) {
    buffer[end] = kScanStop;
    const char* at = buffer + position;
    if (!take_decimal(at, value)) {
      return false;
    }
    position = static_cast<std::uint32_t>(at - buffer);
    return true;
  }
  // The same from `at` on, with kScanStop after the bytes: on success `at`
  // is left on the whitespace that ends the token, which lies before the
  // end, as kScanStop is none; so no refill falls inside the token.
  static bool take_decimal(const char*& at, std::int32_t& value) {
    const char* first = nullptr;
    bool plain = false;
    return take_decimal(at, value, first, plain);
  }
  // The same into a held number, keeping the token when it is the text of
  // the held value. The token a pair nearly always has, up to five digits
  // with no sign or leading zero after at most one space or tab, is taken
  // on a shorter way; any other goes the way of every token. Five digits
  // hold every plain 16-bit value, and with that bound the compiler lays
  // the digit steps out straight instead of looping.
  static bool take_decimal(const char*& at, HeldNumber& number) {
    const char* next = at;
    std::uint32_t kind = kind_of(*next);
    if (kind == kSpacing) {
      kind = kind_of(*++next);
    }
    if (kind - 1 <= 8) {
      const char* const first = next;
      std::uint32_t sum = kind;
      std::uint32_t length = 1;
      while ((kind = kind_of(first[length])) <= 9 && length < 5) {
        sum = sum * 10 + kind;
        ++length;
      }
      // One beyond 16 bits goes the way that notes it.
      if (kind - kSpacing <= kLineEnd - kSpacing && sum <= 32767) {
        at = first + length;
        number.value = static_cast<std::int16_t>(sum);
        number.length = length;
        number.text = first;
        return true;
      }
    }
    return take_any_decimal(at, number);
  }
  static bool take_any_decimal(const char*& at, HeldNumber& number) {
    const char* first = nullptr;
    bool plain = false;
    std::int32_t value = 0;
    if (!take_decimal(at, value, first, plain)) {
      return false;
    }
    // Nor one below 1, so that a range that reaches below 1 is noted there.
    if (value < 1) {
      return false;
    }
    number.value = static_cast<std::int16_t>(value);
    number.length = static_cast<std::uint32_t>(at - first);
    number.text = plain ? first : nullptr;
    return true;
  }
  // The same, leaving `first` on the token's first byte, and `plain` true
  // when the token is the text of a number from -32768 to 32767 other than
  // 0: a sign only when negative, and no leading zero. ("0" is plain too,
  // but rare enough to be formatted.) A number beyond 16 bits is left to
  // the ways that note it, as it will be held as another.
  static bool take_decimal(const char*& at, std::int32_t& value, const char*& first, bool& plain) {
    const char* next = at;
    std::uint32_t kind = kind_of(*next);
    bool negative = false;
    // The largest magnitude whose text the token can be: none after '+'.
    std::uint32_t plain_limit = 32767;
    first = next;
    // Whitespace before the token, a sign, or no digit at all.
    if (kind > 9) {
      while (kind == kSpacing) {
        kind = kind_of(*++next);
      }
      first = next;
      if (kind >= kMinus) {
        negative = kind == kMinus;
        plain_limit = negative ? 32768 : 0;
        kind = kind_of(*++next);
      }
      if (kind > 9) {
        return false;
      }
    }
    if (kind == 0) {
      plain_limit = 0;
    }
    const char* const digits = next;
    std::uint32_t sum = 0;
    for (; kind <= 9; kind = kind_of(*++next)) {
      sum = sum * 10 + kind;
    }
    // Whitespace of either kind ends the token.
    if (kind - kSpacing > kLineEnd - kSpacing || next - digits > 9 ||
        sum > (negative ? 32768U : 32767U)) {
      return false;
    }
    at = next;
    value = static_cast<std::int32_t>(negative ? 0U - sum : sum);
    plain = sum - 1 < plain_limit;
    return true;
  }
  // Any token read_decimal_in_buffer does not take.
  std::int32_t read_other_integer();

  static void assign(std::int32_t& value, std::int32_t read) { value = read; }
  static void forget_text(std::int32_t& /*value*/) {}
  static void forget_text(HeldNumber& number) { number.text = nullptr; }
  static void assign(HeldNumber& number, std::int32_t read) {
    number = HeldNumber{static_cast<std::int16_t>(read), 0, nullptr};
  }

 private:
  // With `position` just past the token.
  void record_bad_token(std::string_view token) const;
  void record_input_ended() const;
  // A token converted to `value`, which 16 bits hold as another, begins at
  // that line and column.
  void note_if_held(std::string_view token, std::int32_t value, std::uint64_t line,
                    std::uint64_t column);
  // Notes what lies between `from` and `to` in the buffer, before the line
  // end, unless it is only spaces and tabs.
  void note_rest_in_buffer(std::uint32_t from, std::uint32_t to);
};

}  // namespace cyclemax
