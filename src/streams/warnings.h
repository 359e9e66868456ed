#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace cyclemax {

// What the input was taken as where that is not what it says: kept by the
// stream that takes it, and told on standard error from above. The first of
// each kind is kept whole, to be told at once; the rest are only counted,
// so that a long input of them gives one line each and a count at the end.
class Warnings {
 public:
  // In the order they are told when several come in one statement, which
  // is the order a statement meets them.
  enum class Kind : std::uint8_t {
    split_token,     // a token longer than the longest, read as two
    held,            // a number outside 16 bits, held as another value
    rest_dropped,    // text after a pair's two numbers, which the line skip drops
    second_missing,  // whitespace ran into the end, so 0 was taken for a number
    below_one,       // a range with numbers written below 1, which add nothing
  };
  static constexpr std::size_t kKinds = 5;
  // Quoted as a failure's token is: cut beyond this, and the cut marked.
  static constexpr std::uint32_t kShownText = 40;

  // The first warning of a kind, as it was met.
  class First {
   public:
    First() = default;
    First(std::uint64_t line, std::uint64_t column, std::string_view text,
          std::uint32_t text_length, std::int64_t value, std::int64_t other)
        : line_(line), column_(column), text_length_(text_length), values_{value, other} {
      std::copy_n(text.data(), std::min<std::size_t>(text.size(), kShownText), text_);
    }

    [[nodiscard]] std::uint64_t line() const { return line_; }
    // 0 when the warning is about a line rather than a place in it.
    [[nodiscard]] std::uint64_t column() const { return column_; }
    // What is kept of the text, and how long the whole text was.
    [[nodiscard]] std::string_view text() const {
      return {text_, std::min(text_length_, kShownText)};
    }
    [[nodiscard]] std::uint32_t text_length() const { return text_length_; }
    // The value held; or the range, low and high.
    [[nodiscard]] std::int64_t value(std::size_t which) const { return values_[which]; }

   private:
    std::uint64_t line_ = 0;
    std::uint64_t column_ = 0;
    std::uint32_t text_length_ = 0;
    char text_[kShownText]{};
    std::int64_t values_[2]{};
  };

  // Counts one; keeps it when it is the first of its kind. `text` is what
  // is kept of a text of `text_length` bytes.
  void note(Kind kind, std::uint64_t line, std::uint64_t column, std::string_view text = {},
            std::uint32_t text_length = 0, std::int64_t value = 0, std::int64_t other = 0) {
    const auto index = static_cast<std::size_t>(kind);
    last_lines_[index] = line;
    if (counts_[index]++ > 0) {
      return;
    }
    first_[index] = First(line, column, text, text_length, value, other);
    untold_ = static_cast<std::uint8_t>(untold_ | bit(kind));
  }

  // One bit per kind whose first is kept and not yet told, in the order
  // of Kind.
  [[nodiscard]] std::uint8_t untold() const { return untold_; }
  [[nodiscard]] bool is_untold(Kind kind) const { return (untold_ & bit(kind)) != 0; }
  void mark_told() { untold_ = 0; }

  [[nodiscard]] const First& first(Kind kind) const {
    return first_[static_cast<std::size_t>(kind)];
  }
  [[nodiscard]] std::uint64_t count(Kind kind) const {
    return counts_[static_cast<std::size_t>(kind)];
  }
  // The line of the last one of the kind.
  [[nodiscard]] std::uint64_t last_line(Kind kind) const {
    return last_lines_[static_cast<std::size_t>(kind)];
  }

 private:
  static constexpr std::uint8_t bit(Kind kind) {
    return static_cast<std::uint8_t>(1U << static_cast<unsigned>(kind));
  }

  std::uint64_t counts_[kKinds]{};
  std::uint64_t last_lines_[kKinds]{};
  First first_[kKinds];
  std::uint8_t untold_ = 0;
};

}  // namespace cyclemax
