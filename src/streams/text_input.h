#pragma once

#include <cstddef>
#include <cstdint>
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
            bool single_reads = false);

  // After a refill that leaves the buffer exhausted, the input has ended.
  void refill();
  // One token, as a number of 32 bits; 0 where there is none.
  std::int32_t read_integer() {
    if (result_->failed()) {
      return 0;
    }
    return scan_token_in_buffer();
  }
  void skip_line();
  bool at_end();

  // The read statement of the query loop: two numbers, each held in 16
  // bits, then the rest of the line. A range with a number written below 1
  // is noted; not for the 0 taken for a missing second number, nor for a
  // number 16 bits hold as one below 1, which their own warnings tell.
  struct Pair {
    std::int16_t first;
    std::int16_t second;
  };
  Pair read_pair() {
    const std::int32_t first_read = read_integer();
    const std::int32_t second_read = read_integer();
    const bool second_missing = ran_out_;
    skip_line();
    const Pair held{static_cast<std::int16_t>(first_read), static_cast<std::int16_t>(second_read)};
    if ((first_read < 1 || (second_read < 1 && !second_missing)) && !result_->failed())
        [[unlikely]] {
      note_below_one(held.first, held.second);
    }
    return held;
  }

  [[nodiscard]] bool exhausted() const { return position_ >= end_; }
  // The bytes taken so far, of all the input read.
  [[nodiscard]] std::uint32_t position() const { return position_; }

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

  // The token and the whitespace before it, where both lie in the buffer
  // before its end, taken in one pass. The usual token, a sign and up to
  // nine decimal digits after spaces or tabs, is converted as it is
  // scanned: no such token passes the range. Any other is scanned to its
  // end and given to the rule.
  std::int32_t scan_token_in_buffer() {
    // An index, not a pointer: the end of the scan is then the new position.
    std::size_t at = position_;
    std::uint32_t kind = kind_of(buffer_[at]);
    while (kind == kSpacing) {
      kind = kind_of(buffer_[++at]);
    }
    const auto first = static_cast<std::uint32_t>(at);
    // All ones after a minus: the sum is negated as (sum ^ flip) - flip.
    std::uint32_t flip = 0;
    if (kind > 9) [[unlikely]] {
      // Line ends are noted as they are taken, which the rest of the scan
      // does.
      if (kind < kMinus) {
        return scan_other_token(first);
      }
      flip = kind == kMinus ? ~0U : 0U;
      kind = kind_of(buffer_[++at]);
    }
    // Past the first digit, so that a sign without digits fails the same
    // test as too many digits.
    const std::size_t past_first = at + 1;
    std::uint32_t sum = 0;
    for (; kind <= 9; kind = kind_of(buffer_[++at])) {
      sum = sum * 10 + kind;
    }
    if (!ends_token(kind) || at - past_first >= kUsualDigits) [[unlikely]] {
      return scan_other_token(first);
    }
    position_ = static_cast<std::uint32_t>(at);
    const auto value = static_cast<std::int32_t>((sum ^ flip) - flip);
    // Beyond what 16 bits hold but for -32768, which the note lets pass.
    if (sum > 32767U) [[unlikely]] {
      note_held(first, value);
    }
    return value;
  }
  static constexpr std::uint32_t kUsualDigits = Width<32>::kUncheckedDigits;
  // The rest of the scan for any other token, or any after a line end,
  // from buffer_[from] on. Where the token, or the whitespace before none,
  // reaches the end, nothing is taken and a refill may go on with either:
  // the token is read across it.
  [[gnu::noinline]] std::int32_t scan_other_token(std::uint32_t from);
  // A token that may cross a refill, or none at all: a byte at a time,
  // refilling wherever the buffer ends.
  std::int32_t read_token_across_refill();

  // With `position_` just past the token.
  void record_bad_token(std::string_view token) const;
  void record_input_ended() const;
  // A token converted to `value`, which 16 bits may hold as another,
  // begins at buffer_[first] and ends at `position_`.
  [[gnu::cold]] void note_held(std::uint32_t first, std::int32_t value);
  // What a token taken whole says beside its value: cut at its longest
  // (`cut`), or held in 16 bits as another. It begins at that line and
  // column.
  void note_token(std::string_view token, std::int32_t value, bool cut, std::uint64_t line,
                  std::uint64_t column);
  [[gnu::cold]] void note_below_one(std::int16_t first, std::int16_t second);

  platform::Handle handle_{};
  IoResult* result_ = nullptr;
  // Each refill is one read, which takes what has arrived.
  bool single_read_ = false;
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
