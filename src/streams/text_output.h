#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <string_view>

#include "platform/platform.h"
#include "streams/io_result.h"
#include "streams/numbers.h"
#include "streams/sizes.h"

namespace cyclemax {

// Room past a block's end for the statement that fills it, so that any
// statement is formatted whole in place.
inline constexpr std::uint32_t kStatementRoom = 64;
// Where the answers gather when they are handed on a block at a time.
using AnswerBlock = std::array<char, kAnswerBlockSize + kStatementRoom>;

// Buffered text toward one output handle, in statements: each ends with
// end_write or write_line_end. An output either writes each statement as
// it ends, from a buffer of its own, or gathers statements in a block that
// it writes whenever kAnswerBlockSize bytes are there, and at the end.
class TextOutput {
 public:
  // How the statements go: each as it ends, from the output's own buffer
  // with no other output before it; or gathered in a block (whose check at
  // a statement's end hands on an output that follows another as well).
  // Fixed when the output is bound. A caller that knows which, as the query
  // loop does, names it, and its statements then end without asking;
  // `asked` asks.
  enum class Handing : std::uint8_t { asked, alone, in_blocks };

  TextOutput() = default;
  // The buffer's place is part of the output.
  TextOutput(const TextOutput&) = delete;
  TextOutput& operator=(const TextOutput&) = delete;

  // Each statement written as it ends. `goes_first`, when given, is an
  // output whose held bytes are written before each write of this one, so
  // that what was written before stays before.
  void bind(platform::Handle output, IoResult& failures, TextOutput* goes_first = nullptr);
  // Statements gathered in `block`, which goes to the handle a full block
  // at a time.
  void bind_in_blocks(platform::Handle output, IoResult& failures, AnswerBlock& block);

  // Writes the items in turn, as write_integer and write_char would. With
  // no failure standing and room for every item at its longest, all go in
  // place after one test. A caller that names the handing, as the query
  // loop does, begins each statement after the one before was checked and
  // ended: no failure stands, and the room is there without a test.
  template <Handing kHanding = Handing::asked, typename... Items>
  void write(Items... items) {
    constexpr std::uint32_t kLongest = (longest(Items{}) + ... + decimal::kScratch);
    if (has_room<kHanding, kLongest>()) {
      // A local copy: the bytes put could alias the member, as far as the
      // compiler knows.
      char* const bytes = bytes_;
      char* at = bytes + statement_start<kHanding>();
      ((at = put(at, items)), ...);
      position_ = static_cast<std::uint32_t>(at - bytes);
      return;
    }
    (write_item(items), ...);
  }
  // write(items...), then write_line_end().
  template <Handing kHanding = Handing::asked, typename... Items>
  void write_line(Items... items) {
    constexpr std::uint32_t kLongest = (longest(Items{}) + ... + (2 + decimal::kScratch));
    if (has_room<kHanding, kLongest>()) {
      char* const bytes = bytes_;
      char* at = bytes + statement_start<kHanding>();
      ((at = put(at, items)), ...);
      at = put(put(at, '\r'), '\n');
      position_ = static_cast<std::uint32_t>(at - bytes);
      end_statement<kHanding>(true);
      return;
    }
    (write_item(items), ...);
    write_line_end();
  }
  // A number and a line end fill the buffer to its last byte; text goes in
  // as characters do, each handing the buffer on first where it holds all
  // but one byte.
  void write_integer(std::int64_t value);
  void write_char(char byte) { append(std::string_view(&byte, 1), 1); }
  void write_text(std::string_view text) { append(text, 1); }
  void write_line_end();
  // Ends a statement whether or not a failure stands.
  template <Handing kHanding = Handing::asked>
  void end_write() {
    end_statement<kHanding>(false);
  }
  // A whole text in one write, asked for before anything else is written.
  void write_whole(std::string_view text);

  [[nodiscard]] Handing handing() const {
    return writes_alone_ ? Handing::alone : Handing::in_blocks;
  }

  // Whatever is held goes now: a block that is not full too.
  void hand_over_held();
  [[nodiscard]] bool holds_bytes() const { return position_ > 0; }
  // A write of held answers failed, and they are lost.
  [[nodiscard]] bool lost_held_bytes() const { return lost_; }
  // The statement whose bytes begin the block ended a line.
  [[nodiscard]] bool block_begins_with_line_end() const { return block_begins_with_line_end_; }

 private:
  static constexpr std::uint32_t longest(char /*byte*/) { return 1; }
  static constexpr std::uint32_t longest(std::int16_t /*value*/) { return Width<16>::kLongestText; }
  static constexpr std::uint32_t longest(std::uint16_t /*value*/) {
    return Width<16>::kUnsignedDigits;
  }
  static constexpr std::uint32_t longest(std::int32_t /*value*/) { return Width<32>::kLongestText; }
  static constexpr std::uint32_t longest(std::uint32_t /*value*/) {
    return Width<32>::kUnsignedDigits;
  }
  static constexpr std::uint32_t longest(std::int64_t /*value*/) { return Width<64>::kLongestText; }
  static char* put(char* at, char byte) {
    *at = byte;
    return at + 1;
  }
  static char* put(char* at, std::int16_t value) { return put_decimal<16>(at, value); }
  static char* put(char* at, std::uint16_t value) { return put_magnitude<16>(at, value); }
  static char* put(char* at, std::int32_t value) { return put_decimal<32>(at, value); }
  static char* put(char* at, std::uint32_t value) { return put_magnitude<32>(at, value); }
  static char* put(char* at, std::int64_t value) { return put_decimal<64>(at, value); }
  void write_item(char byte) { write_char(byte); }
  void write_item(std::int16_t value) { write_integer(value); }
  void write_item(std::uint16_t value) { write_integer(value); }
  void write_item(std::int32_t value) { write_integer(value); }
  void write_item(std::uint32_t value) { write_integer(value); }
  void write_item(std::int64_t value) { write_integer(value); }

  // A statement ended leaves a lone output empty, and a block short of
  // full; so a statement of a named handing begins at the buffer's start,
  // or before the block's end with kStatementRoom bytes past it.
  template <Handing kHanding, std::uint32_t kLongest>
  [[nodiscard]] bool has_room() const {
    if constexpr (kHanding == Handing::asked) {
      return !result_->failed() && position_ + kLongest <= capacity_;
    } else {
      // A block's statement begins before kAnswerBlockSize: what lies past
      // that in the block's array is its room.
      static_assert(kLongest <= (kHanding == Handing::alone
                                     ? kOutputBufferSize
                                     : std::tuple_size_v<AnswerBlock> - (kAnswerBlockSize - 1)));
      return true;
    }
  }
  // Where the statement goes: the mask keeps it in the buffer, however it
  // was left.
  template <Handing kHanding>
  [[nodiscard]] std::uint32_t statement_start() const {
    if constexpr (kHanding == Handing::asked) {
      return position_;
    } else {
      static_assert(std::has_single_bit(kAnswerBlockSize));
      return position_ & (kHanding == Handing::alone ? 0 : kAnswerBlockSize - 1);
    }
  }
  // `ends_line`: the statement ended a line.
  template <Handing kHanding = Handing::asked>
  void end_statement(bool ends_line) {
    if (kHanding == Handing::alone || (kHanding == Handing::asked && writes_alone_)) {
      write_held_bytes();
      return;
    }
    if (position_ < block_check_at_) [[likely]] {
      return;
    }
    end_statement_otherwise(ends_line);
  }
  // Writes what the buffer holds, even nothing: a dead handle then shows
  // at once. write_held lets the output that goes first go first.
  void write_held_bytes();
  void write_held();
  // A statement's end where another output goes first, or in a block.
  void end_statement_otherwise(bool ends_line);
  // Appends the bytes while the buffer has more room than `keep_free`
  // bytes, making room whenever it has not.
  void append(std::string_view bytes, std::uint32_t keep_free);
  // Makes room when the buffer is full. A block never fills within a
  // statement: it has room past its end for the longest.
  void spill() { write_held(); }
  // Writes exactly kAnswerBlockSize bytes and moves the rest to the front;
  // false where the block was lost.
  bool write_full_block();
  // Hands `size` bytes to the handle, in as many calls as it takes; false,
  // with the failure recorded, where they did not all go.
  bool hand_to_handle(const char* data, std::uint32_t size);

  platform::Handle handle_{};
  IoResult* result_ = nullptr;
  char* bytes_ = buffer_;
  std::uint32_t capacity_ = kOutputBufferSize;
  std::uint32_t position_ = 0;
  TextOutput* goes_first_ = nullptr;
  // Neither in a block nor after another output: each statement is one
  // write of its own, the usual way.
  bool writes_alone_ = true;
  // Set when statements gather in a block.
  AnswerBlock* block_ = nullptr;
  // In a block, a statement that ends before this needs nothing more: 0
  // until the statement that begins the block has ended, then the size of
  // a full block. Outside a block always 0.
  std::uint32_t block_check_at_ = 0;
  bool block_begins_with_line_end_ = false;
  bool lost_ = false;
  char buffer_[kOutputBufferSize]{};
};

}  // namespace cyclemax
