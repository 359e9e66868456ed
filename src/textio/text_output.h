#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/platform.h"
#include "textio/io_result.h"
#include "textio/text_input.h"

namespace cyclemax {

// Every copy into an output buffer comes after the test that the buffer has
// room for it, so the checked copy a fortified build would put here instead
// only repeats that test, as a call for each number a pair writes.
inline void copy_bytes(char* to, const char* from, std::size_t count) {
  __builtin_memcpy(to, from, count);
}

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

// Puts the decimal digits of magnitude just before `end`; returns the first.
template <std::unsigned_integral Magnitude>
constexpr char* put_digits(char* end, Magnitude magnitude) {
  while (magnitude >= 100) {
    const auto pair = static_cast<std::size_t>(2 * (magnitude % 100));
    magnitude /= 100;
    end -= 2;
    end[0] = kDigitPairs[pair];
    end[1] = kDigitPairs[pair + 1];
  }
  if (magnitude >= 10) {
    const std::size_t pair = 2 * static_cast<std::size_t>(magnitude);
    end -= 2;
    end[0] = kDigitPairs[pair];
    end[1] = kDigitPairs[pair + 1];
  } else {
    *--end = static_cast<char>('0' + magnitude);
  }
  return end;
}

// The text of value, put at the end of `room`. Unsigned magnitude, so the
// most negative value needs no special case.
inline std::string_view format(std::int32_t value, char (&room)[kLongestInteger]) {
  auto magnitude = static_cast<std::uint32_t>(value);
  if (value < 0) {
    magnitude = 0U - magnitude;
  }
  char* const end = room + kLongestInteger;
  char* first = put_digits(end, magnitude);
  if (value < 0) {
    *--first = '-';
  }
  return {first, end};
}

// Puts the two digits of n, below 100, at `at`; returns their end.
inline char* put_pair(char* at, std::uint32_t n) {
  copy_bytes(at, &kDigitPairs[2 * std::size_t{n}], 2);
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

// "000" to "999", each followed by the number of its digits without
// leading zeros, as one flat run of bytes: a number below 1000 is one
// look-up, and one of five digits a division by 1000 and two.
inline constexpr auto kDigitTriples = [] {
  std::array<char, 4000> triples{};
  for (std::size_t n = 0; n < 1000; ++n) {
    triples[4 * n] = static_cast<char>('0' + n / 100);
    triples[4 * n + 1] = static_cast<char>('0' + n / 10 % 10);
    triples[4 * n + 2] = static_cast<char>('0' + n % 10);
    triples[4 * n + 3] = static_cast<char>(n < 10 ? 1 : n < 100 ? 2 : 3);
  }
  return triples;
}();

// Puts the digits of n, below 1000, at `at` without leading zeros; returns
// their end. Three bytes always go, so there must be room for them.
inline char* put_small(char* at, std::uint32_t n) {
  const std::uint32_t length = static_cast<unsigned char>(kDigitTriples[4 * std::size_t{n} + 3]);
  copy_bytes(at, &kDigitTriples[4 * std::size_t{n} + 3 - length], 3);
  return at + length;
}

// Puts the decimal digits of magnitude, at most 32768, at `at`; returns
// their end. Three bytes always go past the first digit.
inline char* put_held_magnitude(char* at, std::uint32_t magnitude) {
  if (magnitude < 1000) {
    return put_small(at, magnitude);
  }
  const std::uint32_t thousands = magnitude / 1000;
  at = put_leading_pair(at, thousands);
  copy_bytes(at, &kDigitTriples[4 * std::size_t{magnitude - 1000 * thousands}], 3);
  return at + 3;
}

}  // namespace decimal

// Answers gathered from the statements of a run, handed to the handle a
// block at a time: far fewer calls, at the cost of promptness.
struct OutputBlock {
  platform::Handle handle{};
  IoResult* result = nullptr;
  std::uint32_t used = 0;
  // The statement whose bytes begin the block ended a line.
  bool begins_with_line_end_statement = false;
  // A write of the block failed, which the run stops on.
  bool lost = false;
  char bytes[kBlockSize]{};

  // Hands over what is held, as a flush does, and records a failure the
  // same way: the whole block is dropped then. Nothing when it is empty.
  void write_out();
};

// Buffered text toward one output handle. Every statement ends with
// end_write or write_line_end, so nothing is held between statements.
struct TextOutput {
  platform::Handle handle{};
  IoResult* result = nullptr;
  std::uint32_t position = 0;
  char buffer[kStreamBufferSize]{};
  // What flush does with the bytes held, chosen where the streams are bound:
  // none writes them to the handle, or else one of the ways with a block
  // below.
  void (*hand_on)(TextOutput& out) = nullptr;
  OutputBlock* block = nullptr;

  void bind(platform::Handle output, IoResult& failures);

  void write_to_handle();
  // Into the block, which goes to its handle whenever it is full.
  static void hold_in_block(TextOutput& out);
  // The block first, so that what was written before stays before.
  static void write_after_block(TextOutput& out);

  void write_integer(std::int32_t value) {
    if (result->failed()) {
      return;
    }
    if (position > kStreamBufferSize - decimal::kLongestInteger) {
      write_integer_across_edge(value);
      return;
    }
    // With room for the longest text, any text goes in at once.
    position = static_cast<std::uint32_t>(put(buffer + position, value) - buffer);
  }
  void write_char(char byte);

  // Writes the items in turn, as write_integer and write_char would. With
  // no failure standing and room for every item at its longest, as in any
  // statement of the query loop, all go in place after one test.
  template <typename... Items>
  void write(Items... items) {
    if (!result->failed() && position <= kStreamBufferSize - (longest(items) + ...)) {
      char* at = buffer + position;
      ((at = put(at, items)), ...);
      position = static_cast<std::uint32_t>(at - buffer);
      return;
    }
    (write_item(items), ...);
  }
  // write(items...), then write_line_end().
  template <typename... Items>
  void write_line(Items... items) {
    if (!result->failed() && position <= kStreamBufferSize - (longest(items) + ... + 2)) {
      char* at = buffer + position;
      ((at = put(at, items)), ...);
      at = put(put(at, '\r'), '\n');
      position = static_cast<std::uint32_t>(at - buffer);
      flush();
      return;
    }
    (write_item(items), ...);
    write_line_end();
  }
  void write_text(std::string_view text);
  void write_line_end();
  void end_write();
  void flush() {
    if (hand_on != nullptr) [[unlikely]] {
      hand_on_another_way();
      return;
    }
    write_to_handle();
  }

 private:
  static constexpr std::uint32_t longest(char /*byte*/) { return 1; }
  static constexpr std::uint32_t longest(std::int32_t /*value*/) {
    return decimal::kLongestInteger;
  }
  // "-32768"
  static constexpr std::uint32_t longest(std::int16_t /*value*/) { return 6; }
  static constexpr std::uint32_t longest(HeldNumber /*number*/) { return kEchoCopy; }
  static char* put(char* at, char byte) {
    *at = byte;
    return at + 1;
  }
  static char* put(char* at, std::int32_t value) {
    char room[decimal::kLongestInteger];
    const std::string_view text = decimal::format(value, room);
    copy_bytes(at, text.data(), text.size());
    return at + text.size();
  }
  // The same for a number held in 16 bits, the kind every pair writes.
  static char* put(char* at, std::int16_t value) {
    std::int32_t magnitude = value;
    if (magnitude < 0) {
      magnitude = -magnitude;
      *at++ = '-';
    }
    return decimal::put_held_magnitude(at, static_cast<std::uint32_t>(magnitude));
  }
  // A number whose token is its text is that token.
  static char* put(char* at, HeldNumber number) {
    if (number.text != nullptr) {
      copy_bytes(at, number.text, kEchoCopy);
      return at + number.length;
    }
    return put(at, number.value);
  }
  void write_item(char byte) { write_char(byte); }
  void write_item(HeldNumber number) { write_integer(number.value); }
  void write_item(std::int16_t value) { write_integer(value); }
  void write_item(std::int32_t value) { write_integer(value); }

  void append(std::string_view bytes);
  // The ways of a text that does not fit the room left, flushing wherever
  // the buffer fills. Never inlined: they would weigh on every call of the
  // fast paths.
  [[gnu::noinline]] void append_across_edge(std::string_view bytes);
  [[gnu::noinline]] void write_integer_across_edge(std::int32_t value);
  // Kept apart from the write the default run makes at every statement.
  [[gnu::cold, gnu::noinline]] void hand_on_another_way() { hand_on(*this); }
};

}  // namespace cyclemax
