#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/platform.h"
#include "textio/io_result.h"
#include "textio/text_input.h"

namespace cyclemax {
namespace decimal {

// "-2147483648"
inline constexpr std::uint32_t kLongestInteger = 11;

// "00" to "99": one division by 100 gives two digits.
inline constexpr auto kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (std::size_t n = 0; n < 100; ++n) {
    pairs[2 * n] = static_cast<char>('0' + n / 10);
    pairs[2 * n + 1] = static_cast<char>('0' + n % 10);
  }
  return pairs;
}();

// The number of decimal digits of magnitude, fewest first: the numbers a
// run writes have one to five. Spelt out, as a loop costs several times
// as much.
constexpr std::uint32_t digit_count(std::uint32_t magnitude) {
  if (magnitude < 10) {
    return 1;
  }
  if (magnitude < 100) {
    return 2;
  }
  if (magnitude < 1000) {
    return 3;
  }
  if (magnitude < 10000) {
    return 4;
  }
  if (magnitude < 100000) {
    return 5;
  }
  if (magnitude < 1000000) {
    return 6;
  }
  if (magnitude < 10000000) {
    return 7;
  }
  if (magnitude < 100000000) {
    return 8;
  }
  return magnitude < 1000000000 ? 9 : 10;
}

// Puts the decimal digits of magnitude just before `end`; returns the first.
constexpr char* put_digits(char* end, std::uint32_t magnitude) {
  while (magnitude >= 100) {
    const std::uint32_t pair = 2 * (magnitude % 100);
    magnitude /= 100;
    end -= 2;
    end[0] = kDigitPairs[pair];
    end[1] = kDigitPairs[pair + 1];
  }
  if (magnitude >= 10) {
    const std::size_t pair = 2 * std::size_t{magnitude};
    end -= 2;
    end[0] = kDigitPairs[pair];
    end[1] = kDigitPairs[pair + 1];
  } else {
    *--end = static_cast<char>('0' + magnitude);
  }
  return end;
}

// Puts the two digits of n, below 100, at `at`; returns their end.
inline char* put_pair(char* at, std::uint32_t n) {
  std::memcpy(at, &kDigitPairs[2 * std::size_t{n}], 2);
  return at + 2;
}

// The same without a leading zero.
inline char* put_leading_pair(char* at, std::uint32_t n) {
  if (n < 10) {
    *at = static_cast<char>('0' + n);
    return at + 1;
  }
  return put_pair(at, n);
}

// Puts the decimal digits of magnitude at `at`; returns their end. Up to
// six digits, as every number a run writes has, go by pairs without a loop
// or a count.
inline char* put_decimal(char* at, std::uint32_t magnitude) {
  if (magnitude < 100) {
    return put_leading_pair(at, magnitude);
  }
  if (magnitude < 10000) {
    const std::uint32_t high = magnitude / 100;
    at = put_leading_pair(at, high);
    return put_pair(at, magnitude - 100 * high);
  }
  if (magnitude < 1000000) {
    const std::uint32_t high = magnitude / 10000;
    const std::uint32_t low = magnitude - 10000 * high;
    const std::uint32_t middle = low / 100;
    at = put_leading_pair(at, high);
    at = put_pair(at, middle);
    return put_pair(at, low - 100 * middle);
  }
  char* const end = at + digit_count(magnitude);
  put_digits(end, magnitude);
  return end;
}

}  // namespace decimal

// Buffered text toward one output handle. Every statement ends with
// end_write or write_line_end, so nothing is held between statements.
struct TextOutput {
  platform::Handle handle{};
  IoResult* result = nullptr;
  std::uint32_t position = 0;
  char buffer[kStreamBufferSize]{};

  void bind(platform::Handle output, IoResult& failures);

  void write_integer(std::int32_t value) {
    if (result->failed()) {
      return;
    }
    if (position > kStreamBufferSize - decimal::kLongestInteger) {
      write_integer_across_edge(value);
      return;
    }
    // With room for the longest text, any text is formatted in place.
    // Unsigned magnitude, so the most negative value needs no special case.
    char* at = buffer + position;
    auto magnitude = static_cast<std::uint32_t>(value);
    if (value < 0) {
      magnitude = 0U - magnitude;
      *at++ = '-';
    }
    at = decimal::put_decimal(at, magnitude);
    position = static_cast<std::uint32_t>(at - buffer);
  }
  void write_char(char byte);
  void write_text(std::string_view text);
  void write_line_end();
  void end_write();
  void flush();

 private:
  void append(std::string_view bytes);
  // The ways of a text that does not fit the room left, flushing wherever
  // the buffer fills. Never inlined: they would weigh on every call of the
  // fast paths.
  [[gnu::noinline]] void append_across_edge(std::string_view bytes);
  [[gnu::noinline]] void write_integer_across_edge(std::int32_t value);
  // The rest of a flush whose first call failed, or took `count` bytes of
  // the `held` and not all; the same for each call that follows.
  [[gnu::noinline]] void write_rest(std::uint32_t held, bool wrote, std::uint32_t count);
};

}  // namespace cyclemax
