#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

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

}  // namespace
}  // namespace cyclemax
