#include "textio/line_count.h"

#include <bit>
#include <cstring>

namespace cyclemax {
namespace {

constexpr bool ends_line(char byte, char before) {
  return byte == '\r' || (byte == '\n' && before != '\r');
}

// Eight bytes at a time in plain integer arithmetic, the same on every
// machine: a buffer costs a few instructions a byte and no branch on them.
using Word = std::uint64_t;
constexpr std::uint32_t kWordBytes = sizeof(Word);
constexpr Word kOnes = 0x0101010101010101U;
constexpr Word kLow7 = 0x7F7F7F7F7F7F7F7FU;
constexpr Word kHigh = 0x8080808080808080U;

Word load(const char* bytes) {
  Word word = 0;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// The high bit of each byte of `word` that is `byte`, and of no other: no
// carry crosses from one byte into the next.
constexpr Word bytes_equal(Word word, char byte) {
  const Word x = word ^ (kOnes * static_cast<unsigned char>(byte));
  return ~(((x & kLow7) + kLow7) | x) & kHigh;
}

// One bit a byte, moved to the next byte in the order the bytes stand in
// memory, whatever the machine's byte order; the bits of a byte at the end
// go.
constexpr Word to_next_byte(Word bits) {
  return std::endian::native == std::endian::little ? bits << 8U : bits >> 8U;
}

// The bit of the first byte, from that of the last byte of the word before.
constexpr Word from_last_byte(Word bits) {
  return std::endian::native == std::endian::little ? bits >> 56U : bits << 56U;
}

// The sum of a word's bytes, while it is below 256.
constexpr std::uint32_t byte_sum(Word counts) {
  return static_cast<std::uint32_t>((counts * kOnes) >> 56U);
}

// Each byte of a sum grows by at most 1 a word, and all eight together must
// stay below 256.
constexpr std::uint32_t kWordsPerSum = 31;

}  // namespace

void LineCount::count(const char* bytes, std::uint32_t size) {
  if (size == 0) {
    return;
  }
  std::uint64_t ends = ends_line(bytes[0], after_cr ? '\r' : '\0') ? 1 : 0;
  std::uint32_t at = 1;
  // An LF is a line end of its own unless a CR stands before it, in this
  // word or at the end of the word before.
  Word crs_before = bytes[0] == '\r' ? from_last_byte(kHigh) : 0;
  while (size - at >= kWordBytes) {
    const std::uint32_t words = (size - at) / kWordBytes;
    const std::uint32_t sum_end = at + (words < kWordsPerSum ? words : kWordsPerSum) * kWordBytes;
    Word counts = 0;
    for (; at < sum_end; at += kWordBytes) {
      const Word word = load(bytes + at);
      const Word crs = bytes_equal(word, '\r');
      const Word line_feeds = bytes_equal(word, '\n');
      counts += (crs | (line_feeds & ~(to_next_byte(crs) | crs_before))) >> 7U;
      crs_before = from_last_byte(crs);
    }
    ends += byte_sum(counts);
  }
  for (; at < size; ++at) {
    ends += ends_line(bytes[at], bytes[at - 1]) ? 1 : 0;
  }
  ended += ends;
  // The bytes after the last line end; a line is never shorter for a refill.
  std::uint32_t last = size;
  while (last > 0 && bytes[last - 1] != '\n' && bytes[last - 1] != '\r') {
    --last;
  }
  into_line = last == 0 ? into_line + size : size - last;
  after_cr = bytes[size - 1] == '\r';
}

}  // namespace cyclemax
