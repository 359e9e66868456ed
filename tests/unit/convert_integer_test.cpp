#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "streams/numbers.h"

namespace cyclemax {
namespace {

struct TokenCase {
  std::string token;
  std::optional<std::int32_t> value;  // empty: the token is not a number
};

constexpr std::int32_t kMin = INT32_MIN;
constexpr std::int32_t kMax = INT32_MAX;
const std::optional<std::int32_t> kFails;

TEST(ConvertInteger, TokensGiveTheirValueOrFail) {
  const TokenCase cases[] = {
      // Plain decimal and signs.
      {"7", 7},
      {"+7", 7},
      {"-7", -7},
      {"-0", 0},
      {"00012", 12},
      {"0000000000002147483647", kMax},
      {"", kFails},
      {"-", kFails},
      {"+", kFails},
      {"--1", kFails},
      {"+-1", kFails},
      {"1-", kFails},
      {"12abc", kFails},
      {"1e3", kFails},
      {"0x10", kFails},
      {"A", kFails},
      // Leading spaces and tabs are passed over.
      {" 7", 7},
      {"\t-7", -7},
      // Decimal is bounded by the signed range, one more below zero.
      {"2147483647", kMax},
      {"2147483648", kFails},
      {"-2147483648", kMin},
      {"-2147483649", kFails},
      {"4294967296", kFails},
      {"99999999999", kFails},
      // Hexadecimal: any 32-bit pattern, leading zeros skipped.
      {"$1F", 31},
      {"$001F", 31},
      {"$ff", 255},
      {"$0", 0},
      {"$000", 0},
      {"$7FFFFFFF", kMax},
      {"$80000000", kMin},
      {"$FFFFFFFF", -1},
      {"$00000000FFFFFFFF", -1},
      {"$100000000", kFails},
      {"-$10", -16},
      {"-$FFFFFFFF", 1},
      {"-$80000000", kMin},
      {"+$10", 16},
      {"$", kFails},
      {"-$", kFails},
      {"$G", kFails},
      {"$-1", kFails},
      // Each end of each range of digits, and the bytes just outside them.
      {"$09", 9},
      {"$a", 10},
      {"$f", 15},
      {"$A", 10},
      {"$F", 15},
      {"$abcdef", 0xABCDEF},
      {"$/", kFails},
      {"$:", kFails},
      {"$@", kFails},
      {"$`", kFails},
      {"$g", kFails},
      // Ten digits and more take the long way.
      {"0000000009", 9},
      {"-0000000009", -9},
      {"1999999999", 1999999999},
      {"1:", kFails},
      {"1/", kFails},
      {"000000000/", kFails},
      {"000000000:", kFails},
      // Binary.
      {"%101", 5},
      {"%0001", 1},
      {"%11111111111111111111111111111111", -1},
      {"%100000000000000000000000000000000", kFails},
      {"%0000000000000000000000000000000000000001", 1},
      {"-%1", -1},
      {"%2", kFails},
      {"%", kFails},
      // Octal.
      {"&17", 15},
      {"&0017", 15},
      {"&37777777777", -1},
      {"&40000000000", kFails},
      {"-&17", -15},
      {"&8", kFails},
      {"&", kFails},
  };
  for (const TokenCase& c : cases) {
    EXPECT_EQ(convert_integer(c.token), c.value) << "token \"" << c.token << '"';
  }
}

// The formatter, at every width, against the standard library: each side of
// every change in the number of digits, of the leading group's largest, and
// the ends of each range.
// What is written lies in the text and at most decimal::kScratch bytes
// past it, which the room of every caller holds.
constexpr char kUntouched = '#';
void expect_text(const std::array<char, 48>& room, const char* end, const std::string& text) {
  const auto length = static_cast<std::size_t>(end - room.data());
  EXPECT_EQ(std::string(room.data(), length), text);
  for (std::size_t at = length + decimal::kScratch; at < room.size(); ++at) {
    ASSERT_EQ(room[at], kUntouched) << text << " wrote " << at - length << " bytes past its end";
  }
}
template <unsigned Bits>
void expect_plain_decimal(typename Width<Bits>::Signed value) {
  std::array<char, 48> room{};
  room.fill(kUntouched);
  expect_text(room, put_decimal<Bits>(room.data(), value), std::to_string(value));
}
template <unsigned Bits>
void expect_plain_magnitude(typename Width<Bits>::Unsigned value) {
  std::array<char, 48> room{};
  room.fill(kUntouched);
  expect_text(room, put_magnitude<Bits>(room.data(), value), std::to_string(value));
}

TEST(PutDecimal, EveryWidthWritesPlainDecimal) {
  std::vector<std::uint64_t> edges = {0,          1,          decimal::kLargestLead,
                                      UINT16_MAX, INT32_MAX,  UINT32_MAX,
                                      INT64_MAX,  UINT64_MAX, decimal::kLargestLead + 1};
  for (std::uint64_t power = 10; power <= UINT64_MAX / 10; power *= 10) {
    edges.insert(edges.end(), {power - 1, power, power + 1});
  }
  for (const std::uint64_t edge : edges) {
    for (const std::uint64_t n : {edge - 1, edge, edge + 1}) {
      if (n <= UINT16_MAX) {
        expect_plain_magnitude<16>(static_cast<std::uint16_t>(n));
      }
      if (n <= UINT32_MAX) {
        expect_plain_magnitude<32>(static_cast<std::uint32_t>(n));
      }
      expect_plain_magnitude<64>(n);
      // The same pattern as signed, and its negation where it has one.
      const auto wide = static_cast<std::int64_t>(n);
      expect_plain_decimal<64>(wide);
      if (wide != INT64_MIN) {
        expect_plain_decimal<64>(-wide);
      }
      expect_plain_decimal<32>(static_cast<std::int32_t>(n));
      expect_plain_decimal<16>(static_cast<std::int16_t>(n));
    }
  }
  expect_plain_decimal<16>(INT16_MIN);
  expect_plain_decimal<32>(INT32_MIN);
  expect_plain_decimal<64>(INT64_MIN);
}

}  // namespace
}  // namespace cyclemax
