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
struct Warnings {
  // In the order they are told when several come in one statement, which
  // is the order a statement meets them.
  enum class Kind : std::uint8_t {
    split_token,     // a token longer than the longest, read as two
    held,            // a number outside 16 bits, held as another value
    rest_dropped,    // text after a pair's two numbers, which the line skip drops
    second_missing,  // whitespace ran into the end, so 0 was taken for a number
    below_one,       // a range whose numbers below 1 add nothing to its answer
  };
  static constexpr std::size_t kKinds = 5;
  // Quoted as a failure's token is: cut beyond this, and the cut marked.
  static constexpr std::uint32_t kShownText = 40;

  struct First {
    std::uint64_t line = 0;
    // 0 when the warning is about a line rather than a place in it.
    std::uint64_t column = 0;
    // Of the whole text, of which at most kShownText bytes are kept.
    std::uint32_t text_length = 0;
    char text[kShownText]{};
    // The value held; or the range, low and high.
    std::int32_t values[2]{};
  };

  std::uint64_t counts[kKinds]{};
  First first[kKinds];
  // One bit per kind whose first is kept and not yet told.
  std::uint8_t untold = 0;

  static constexpr std::uint8_t bit(Kind kind) {
    return static_cast<std::uint8_t>(1U << static_cast<unsigned>(kind));
  }

  // Counts one; keeps it when it is the first of its kind. `text` is what
  // is kept of a text of `text_length` bytes.
  void note(Kind kind, std::uint64_t line, std::uint64_t column, std::string_view text = {},
            std::uint32_t text_length = 0, std::int32_t value = 0, std::int32_t other = 0) {
    const auto index = static_cast<std::size_t>(kind);
    if (counts[index]++ > 0) {
      return;
    }
    First& kept = first[index];
    kept.line = line;
    kept.column = column;
    kept.text_length = text_length;
    std::copy_n(text.data(), std::min<std::size_t>(text.size(), kShownText), kept.text);
    kept.values[0] = value;
    kept.values[1] = other;
    untold = static_cast<std::uint8_t>(untold | bit(kind));
  }
};

}  // namespace cyclemax
