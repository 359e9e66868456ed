// Numbers as text, both ways: the one rule a token converts by, and the one
// decimal formatter. Each takes the width of the numbers it works on.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <type_traits>

namespace cyclemax {

template <unsigned Bits>
struct Width {
  static_assert(Bits == 16 || Bits == 32 || Bits == 64);
  using Signed = std::conditional_t<Bits == 16, std::int16_t,
                                    std::conditional_t<Bits == 32, std::int32_t, std::int64_t>>;
  using Unsigned = std::make_unsigned_t<Signed>;
  // The digits of the signed maximum, and of the unsigned one.
  static constexpr unsigned kSignedDigits = std::numeric_limits<Signed>::digits10 + 1;
  static constexpr unsigned kUnsignedDigits = std::numeric_limits<Unsigned>::digits10 + 1;
  // A sign and this many decimal digits never pass the range.
  static constexpr unsigned kUncheckedDigits = kSignedDigits - 1;
  // The longest decimal text, a sign and the digits of the most negative.
  static constexpr unsigned kLongestText = kSignedDigits + 1;
};

// The texts the widths' rooms are made for.
static_assert(Width<16>::kLongestText == std::string_view("-32768").size());
static_assert(Width<32>::kLongestText == std::string_view("-2147483648").size());
static_assert(Width<64>::kLongestText == std::string_view("-9223372036854775808").size());
static_assert(Width<64>::kUnsignedDigits == std::string_view("18446744073709551615").size());

constexpr bool is_whitespace(char byte) {
  return byte == '\t' || byte == '\n' || byte == '\r' || byte == ' ';
}

// What a scan makes of each byte: a decimal digit's value, or one of the
// kinds below. One look-up per byte tells all a scan asks. A line end is
// whitespace of its own kind, so that each line end is noted where it is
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

// Whitespace of either kind, which ends a token.
constexpr bool ends_token(std::uint32_t kind) { return kind - kSpacing <= kLineEnd - kSpacing; }

// The value of each byte as a digit of base 16 at most, -1 where it is none:
// one look-up instead of three range tests.
inline constexpr auto kDigitValues = [] {
  std::array<std::int8_t, 256> values{};
  for (std::size_t byte = 0; byte < values.size(); ++byte) {
    values[byte] = -1;
    if (byte >= '0' && byte <= '9') {
      values[byte] = static_cast<std::int8_t>(byte - '0');
    } else if (byte >= 'A' && byte <= 'F') {
      values[byte] = static_cast<std::int8_t>(byte - 'A' + 10);
    } else if (byte >= 'a' && byte <= 'f') {
      values[byte] = static_cast<std::int8_t>(byte - 'a' + 10);
    }
  }
  return values;
}();

constexpr int digit_value(char c) { return kDigitValues[static_cast<unsigned char>(c)]; }

// A token as a number of `Bits` bits: an optional sign, then decimal, or '$'
// hexadecimal, '%' binary, '&' octal. Decimal must fit the signed range; the
// prefixed bases take any pattern of `Bits` bits, which a '-' then negates.
// Empty when the token is not such a number.
template <unsigned Bits = 32>
constexpr std::optional<typename Width<Bits>::Signed> convert_integer(std::string_view token) {
  using Unsigned = typename Width<Bits>::Unsigned;
  constexpr Unsigned kMaxUnsigned = std::numeric_limits<Unsigned>::max();
  constexpr Unsigned kMaxSigned = kMaxUnsigned >> 1U;
  std::size_t at = 0;
  while (at < token.size() && (token[at] == ' ' || token[at] == '\t')) {
    ++at;
  }
  bool negative = false;
  if (at < token.size() && (token[at] == '-' || token[at] == '+')) {
    negative = token[at] == '-';
    ++at;
  }
  unsigned base = 10;
  if (at < token.size()) {
    const char prefix = token[at];
    // Leading zeros need no passing over: they add nothing, and never
    // reach the range.
    if (prefix == '$' || prefix == '&') {
      base = prefix == '$' ? 16 : 8;
      ++at;
    } else if (prefix == '%') {
      base = 2;
      ++at;
    }
  }
  if (at == token.size()) {
    return std::nullopt;
  }
  // Decimal is bounded by the signed range (one more when negative); the
  // prefixed bases by the full unsigned range.
  const Unsigned limit = base == 10 ? kMaxSigned + (negative ? 1U : 0U) : kMaxUnsigned;
  Unsigned value = 0;
  for (; at < token.size(); ++at) {
    const int digit = digit_value(token[at]);
    if (digit < 0 || static_cast<unsigned>(digit) >= base) {
      return std::nullopt;
    }
    const auto d = static_cast<Unsigned>(digit);
    if (value > kMaxUnsigned / base) {
      return std::nullopt;
    }
    const auto shifted = static_cast<Unsigned>(value * base);
    if (shifted > limit - d) {
      return std::nullopt;
    }
    value = static_cast<Unsigned>(shifted + d);
  }
  if (negative) {
    // Unsigned, so the most negative value negates without overflow.
    value = static_cast<Unsigned>(Unsigned{0} - value);
  }
  return static_cast<typename Width<Bits>::Signed>(value);
}

namespace decimal {

// The largest leading group: every magnitude up to it, so every number 16
// bits hold as signed, is one look-up, one copy and one add; each further
// four digits are a division by 10000 and a copy.
inline constexpr std::size_t kLargestLead = 32768;
// A leading group is eight bytes, copied whole: its digits without leading
// zeros, padded, and their count last.
struct LeadGroup {
  char digits[7];
  std::uint8_t count;
};
// Made by the compiler in numbers.cpp: more steps than clang allows a
// constant in every file that reads it.
extern const std::array<LeadGroup, kLargestLead + 1> kLeadGroups;
// A group after the leading one: all four digits.
inline constexpr auto kFullGroups = [] {
  std::array<std::array<char, 4>, 10000> groups{};
  for (std::size_t n = 0; n < groups.size(); ++n) {
    groups[n] = {static_cast<char>('0' + n / 1000), static_cast<char>('0' + n / 100 % 10),
                 static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)};
  }
  return groups;
}();

// 10^0 to 10^19, what 64 bits hold.
inline constexpr auto kPowersOfTen = [] {
  std::array<std::uint64_t, 20> powers{};
  std::uint64_t power = 1;
  for (std::uint64_t& each : powers) {
    each = power;
    power *= 10;
  }
  return powers;
}();

// Bytes a formatter may write past the end of its text: a leading group
// goes as one copy of eight bytes. Room for them must be there too.
inline constexpr unsigned kScratch = sizeof(LeadGroup) - 1;

}  // namespace decimal

// Puts the decimal digits of `magnitude` at `at` and returns their end; it
// may write up to decimal::kScratch bytes beyond. Every decimal number the
// program writes goes through here.
template <unsigned Bits>
char* put_magnitude(char* at, typename Width<Bits>::Unsigned value) {
  // Divided in 32 bits at least, which every target multiplies out.
  using Unsigned = std::conditional_t<Bits <= 32, std::uint32_t, std::uint64_t>;
  Unsigned magnitude = value;
  // The groups of four digits below the leading one, last first.
  constexpr unsigned kGroups = (Width<Bits>::kUnsignedDigits - 1) / 4;
  std::uint32_t groups[kGroups];
  // So many groups leave the largest magnitude a leading group: the loop
  // never fills more.
  static_assert(std::numeric_limits<typename Width<Bits>::Unsigned>::max() /
                    decimal::kPowersOfTen[std::size_t{4} * kGroups] <=
                decimal::kLargestLead);
  unsigned count = 0;
  while (magnitude > decimal::kLargestLead) {
    const Unsigned rest = magnitude / 10000;
    groups[count++] = static_cast<std::uint32_t>(magnitude - rest * 10000);
    magnitude = rest;
  }
  // The leading group, without leading zeros.
  const decimal::LeadGroup& lead = decimal::kLeadGroups[static_cast<std::size_t>(magnitude)];
  __builtin_memcpy(at, &lead, sizeof lead);
  at += lead.count;
  while (count > 0) {
    __builtin_memcpy(at, decimal::kFullGroups[groups[--count]].data(), 4);
    at += 4;
  }
  return at;
}

// The same for a signed value: a '-' first when it is negative.
template <unsigned Bits>
char* put_decimal(char* at, typename Width<Bits>::Signed value) {
  using Unsigned = typename Width<Bits>::Unsigned;
  auto magnitude = static_cast<Unsigned>(value);
  if (value < 0) {
    *at++ = '-';
    magnitude = static_cast<Unsigned>(Unsigned{0} - magnitude);
  }
  return put_magnitude<Bits>(at, magnitude);
}

}  // namespace cyclemax
