#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/platform.h"
#include "streams/io_result.h"
#include "streams/line_count.h"
#include "streams/numbers.h"
#include "streams/sizes.h"
#include "streams/warnings.h"

namespace cyclemax {

// Integer tokens, line skips and the end test over one input handle.
class TextInput {
 public:
  // A console is always read one read at a time; `single_reads` reads any
  // input so. `refill_size` is what a refill asks for, at most
  // kBufferedRefillSize.
  void bind(platform::Handle input, IoResult& failures, std::uint32_t refill_size = kRefillSize,
            bool single_reads = false, bool wide = false);

  // After a refill that leaves the buffer exhausted, the input has ended.
  void refill();
  // One token, as a number of the input's width; 0 where there is none.
  std::int64_t read_integer() {
    if (result_->failed()) {
      return 0;
    }
    std::uint32_t at = position_;
    const std::int64_t value = scan_token_in_buffer<std::int64_t>(at);
    position_ = at;
    return value;
  }
  // The usual line ends just after the pair, and is taken here; any other
  // goes the long way.
  void skip_line() {
    if (!take_line_end_at(position_)) [[unlikely]] {
      skip_rest_of_line();
    }
  }
  bool at_end();

  // The read statement of the query loop: two numbers, each held in
  // `Bits` bits, 16 or, where the input was bound wide, 64; then the rest
  // of the line. A range with a number written below 1 is noted; not for
  // the 0 taken for a missing second number, nor for a number 16 bits hold
  // as one below 1, which their own warnings tell.
  template <unsigned Bits>
  struct Pair {
    typename Width<Bits>::Signed first;
    typename Width<Bits>::Signed second;
  };
  template <unsigned Bits = 16>
  Pair<Bits> read_pair() {
    // A token's value as read: 32 bits hold any that 16 bits hold.
    using Read = std::conditional_t<Bits == 16, std::int32_t, std::int64_t>;
    Read first_read = 0;
    Read second_read = 0;
    if (!result_->failed()) [[likely]] {
      // One cursor for both, kept out of memory between them.
      std::uint32_t at = position_;
      first_read = scan_token_in_buffer<Read>(at);
      second_read = scan_token_in_buffer<Read>(at);
      position_ = at;
    }
    const bool second_missing = ran_out_;
    skip_line();
    using Held = typename Width<Bits>::Signed;
    const Pair<Bits> held{static_cast<Held>(first_read), static_cast<Held>(second_read)};
    if ((first_read < 1 || (second_read < 1 && !second_missing)) && !result_->failed())
        [[unlikely]] {
      note_below_one(held.first, held.second);
    }
    return held;
  }

  // Numbers are held in 64 bits rather than 16.
  [[nodiscard]] bool is_wide() const { return wide_; }
  // The line of the last byte taken: after a pair, the line it ended on.
  [[nodiscard]] std::uint64_t last_line() const { return lines_.last_line(position_); }

  [[nodiscard]] const Warnings& warnings() const { return warnings_; }
  void mark_warnings_told() { warnings_.mark_told(); }
  // One test for the two things a read statement rarely leaves: a failure,
  // or a warning to tell.
  [[nodiscard]] bool has_failure_or_untold_warnings() const {
    return (result_->number() | warnings_.untold()) != 0;
  }

 private:
  // Put after the bytes in the buffer by each refill: it is neither
  // whitespace, a sign nor a digit, so a scan stops on it without a test of
  // each position.
  static constexpr char kScanStop = '\0';
  static constexpr char kEndOfInputMark = 0x1A;

  // Text a line skip drops, as it is taken: where its first byte other
  // than a space or tab stood, and up to its last such byte.
  // Only `taken` is set before the first byte, which sets the rest: the
  // usual line skip drops nothing and pays for no more.
  struct DroppedText {
    std::uint32_t taken = 0;
    std::uint32_t length;
    std::uint64_t line;
    std::uint64_t column;
    char kept[Warnings::kShownText];

    void take(char byte, const LineCount& lines, std::uint32_t index);
  };

  [[nodiscard]] bool exhausted() const { return position_ >= end_; }

  // The token and the whitespace before it from buffer_[at], where both lie
  // in the buffer before its end, taken in one pass; `at` is left past the
  // token. The usual token, a sign and up to nine decimal digits after
  // spaces or tabs, is converted as it is scanned: no such token passes the
  // range. Any other is scanned to its end and given to the rule.
  // `Value` holds what the input's width reads: 32 bits, or 64 when wide.
  template <typename Value>
  Value scan_token_in_buffer(std::uint32_t& at) {
    // Bytes are counted from where the scan starts, so that each digit's
    // place is that count and a fixed step.
    const char* const start = buffer_ + at;
    std::size_t taken = 0;
    std::uint32_t kind = kind_of(start[0]);
    while (kind == kSpacing) {
      kind = kind_of(start[++taken]);
    }
    if (kind <= 9) [[likely]] {
      return scan_digits<false, Value>(at, start, taken, taken, kind);
    }
    // Line ends are noted as they are taken, which the rest of the scan
    // does; so is a sign without a digit.
    const std::uint32_t after_sign = kind_of(start[taken + 1]);
    if (kind >= kMinus && after_sign <= 9) {
      return kind == kMinus ? scan_digits<true, Value>(at, start, taken, taken + 1, after_sign)
                            : scan_digits<false, Value>(at, start, taken, taken + 1, after_sign);
    }
    return take_other_token<Value>(at, at + static_cast<std::uint32_t>(taken));
  }
  // The digits of the usual token, which begins at start[begins]; the
  // first, of kind `kind`, is at start[taken], after a minus when
  // `kNegative`. A digit past the last that cannot overflow fails the test
  // after the scan as any byte but whitespace does; laid out straight, each
  // digit is a look-up, a test and a step of the sum.
  template <bool kNegative, typename Value>
  Value scan_digits(std::uint32_t& at, const char* start, std::size_t begins, std::size_t taken,
                    std::uint32_t kind) {
    std::uint32_t sum = kind;
    std::size_t length = kUsualDigits;
#pragma GCC unroll 16
    for (std::size_t index = 1; index <= kUsualDigits; ++index) {
      kind = kind_of(start[taken + index]);
      if (kind > 9) {
        length = index;
        break;
      }
      sum = sum * 10 + kind;
    }
    const std::uint32_t first = at + static_cast<std::uint32_t>(begins);
    if (!ends_token(kind)) [[unlikely]] {
      return take_other_token<Value>(at, first);
    }
    at += static_cast<std::uint32_t>(taken + length);
    const auto value = static_cast<std::int32_t>(kNegative ? 0U - sum : sum);
    // Beyond what 16 bits hold but for -32768, which the note lets pass.
    if (sum > 32767U && !wide_) [[unlikely]] {
      note_held(first, at, value);
    }
    return value;
  }
  static constexpr std::uint32_t kUsualDigits = Width<32>::kUncheckedDigits;
  // Any other token, or any after a line end, from buffer_[from] on, with
  // the whitespace before it from buffer_[at]. Out of line: the usual token
  // never comes here.
  // The rule of the input's width keeps the value within `Value`.
  template <typename Value>
  Value take_other_token(std::uint32_t& at, std::uint32_t from) {
    position_ = at;
    const auto value = static_cast<Value>(scan_other_token(from));
    at = position_;
    return value;
  }
  // The rest of the scan for such a token, from buffer_[from] on, with
  // `position_` before the whitespace. Where the token, or the whitespace
  // before none, reaches the end, nothing is taken and a refill may go on
  // with either: the token is read across it. A failure, here or before,
  // leaves `position_` on the stop, where the next scan comes back here and
  // takes nothing.
  [[gnu::noinline]] std::int64_t scan_other_token(std::uint32_t from);
  // A token that may cross a refill, or none at all: a byte at a time,
  // refilling wherever the buffer ends.
  std::int64_t read_token_across_refill();
  // A whole token by the rule of the input's width.
  [[nodiscard]] std::optional<std::int64_t> convert(std::string_view token) const;

  // With `position_` just past the token.
  void record_bad_token(std::string_view token) const;
  void record_input_ended() const;
  // A token converted to `value`, which 16 bits may hold as another, lies
  // from buffer_[first] to before buffer_[end].
  [[gnu::cold]] void note_held(std::uint32_t first, std::uint32_t end, std::int64_t value);
  // What a token taken whole says beside its value: cut at its longest
  // (`cut`), or held in 16 bits as another. It begins at that line and
  // column.
  void note_token(std::string_view token, std::int64_t value, bool cut, std::uint64_t line,
                  std::uint64_t column);
  [[gnu::cold]] void note_below_one(std::int64_t first, std::int64_t second);
  // skip_line for any line but one that ends just after the pair.
  [[gnu::noinline]] void skip_rest_of_line();
  // Takes the line end, LF or CR LF, that begins at buffer_[at] and lies
  // whole in the buffer; false, with nothing taken, where there is none.
  // The stop after the buffer is neither, so no test of its end is needed;
  // a number missing or a failure leaves the scan on the stop.
  bool take_line_end_at(std::uint32_t at) {
    std::uint32_t next = at + 1;
    if (buffer_[at] != '\n') {
      if (buffer_[at] != '\r' || buffer_[next] != '\n') {
        return false;
      }
      ++next;
    }
    position_ = next;
    lines_.take_new_line_end(next);
    return true;
  }

  platform::Handle handle_{};
  IoResult* result_ = nullptr;
  // Each refill is one read, which takes what has arrived.
  bool single_read_ = false;
  // Numbers are held in 64 bits rather than 16.
  bool wide_ = false;
  // Read so where the input is no console: count how far a gathering
  // refill of kRefillSize bytes would have got, so that the input ends
  // where that refill would end it. A read of nothing ends the input only
  // when such a refill would have made it first.
  bool counts_gathering_ = false;
  std::uint32_t gathering_ = 0;
  std::uint32_t refill_size_ = kRefillSize;
  std::uint32_t position_ = 0;
  std::uint32_t end_ = 0;
  // One byte more than a refill takes, for the stop put after the bytes.
  char buffer_[kBufferedRefillSize + 1]{};
  // The line ends taken so far, to place a failure or a warning.
  LineCount lines_;
  // What was taken as other than it reads.
  Warnings warnings_;
  // The last read found only whitespace before the end and yielded 0: a
  // number missing, unless the next read of the statement finds nothing at
  // all, which makes the whitespace a blank line where a pair should begin.
  bool ran_out_ = false;
  std::uint64_t ran_out_line_ = 0;
};

}  // namespace cyclemax
