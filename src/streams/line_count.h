#pragma once

#include <cstdint>

namespace cyclemax {

// Where the input taken so far has got to, so that a failure can be placed
// without counting the input again. A token never holds a line end: line
// ends are taken only as whitespace and at the end of a read statement, and
// each is noted there. LF, CR and CR LF each end one line.
class LineCount {
 public:
  // buffer[index], a CR or an LF, is taken.
  void take_line_end(const char* buffer, std::uint32_t index) {
    const bool completes_cr =
        buffer[index] == '\n' && (index > 0 ? buffer[index - 1] == '\r' : cr_before_buffer_);
    ended_ += completes_cr ? 0 : 1;
    line_start_ = std::int64_t{index} + 1;
  }
  // A line end that completes no CR before it is taken, and the next line
  // begins at buffer[next].
  void take_new_line_end(std::uint32_t next) {
    ++ended_;
    line_start_ = next;
  }
  // The whitespace buffer[from] to buffer[to - 1] is taken.
  void take_whitespace(const char* buffer, std::uint32_t from, std::uint32_t to) {
    for (; from < to; ++from) {
      if (buffer[from] == '\n' || buffer[from] == '\r') {
        take_line_end(buffer, from);
      }
    }
  }
  // All `size` bytes of the buffer are taken, and a refill replaces them.
  void next_buffer(const char* buffer, std::uint32_t size) {
    if (size > 0) {
      line_start_ -= size;
      cr_before_buffer_ = buffer[size - 1] == '\r';
    }
  }

  // The line and column, from 1, of buffer[index] once every byte before it
  // is taken.
  [[nodiscard]] std::uint64_t line() const { return ended_ + 1; }
  [[nodiscard]] std::uint64_t column(std::uint32_t index) const {
    return static_cast<std::uint64_t>(std::int64_t{index} - line_start_ + 1);
  }
  // The line that holds the last byte before buffer[index]: a line end
  // belongs to the line it ends. Line 1 before any byte.
  [[nodiscard]] std::uint64_t last_line(std::uint32_t index) const {
    return ended_ > 0 && std::int64_t{index} == line_start_ ? ended_ : ended_ + 1;
  }

 private:
  std::uint64_t ended_ = 0;
  // Where the line after the last line end begins, from the first byte of
  // the buffer: negative where it began in a buffer before. Kept so, a line
  // end is taken without the buffer's place in the input.
  std::int64_t line_start_ = 0;
  // The buffer before this one ended with a CR, which an LF at the start of
  // this one completes.
  bool cr_before_buffer_ = false;
};

}  // namespace cyclemax
