/*
 * Builds at compile time the table from which put_magnitude copies a number's leading digits,
 * eight bytes at once.
 */
#include "streams/numbers.h"

namespace cyclemax::decimal {

constexpr std::array<LeadGroup, kLargestLead + 1> kLeadGroups = [] {
  std::array<LeadGroup, kLargestLead + 1> groups{};
  for (std::size_t n = 0; n < groups.size(); ++n) {
    const std::size_t count = n < 10 ? 1 : n < 100 ? 2 : n < 1000 ? 3 : n < 10000 ? 4 : 5;
    const char digits[5] = {static_cast<char>('0' + n / 10000),
                            static_cast<char>('0' + n / 1000 % 10),
                            static_cast<char>('0' + n / 100 % 10),
                            static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)};
    // For 305, the five digits are 00305 and count is 3, so copying starts at index 2 and drops
    // the zeros; 0 itself keeps one digit.
    for (std::size_t i = 0; i < count; ++i) {
      groups[n].digits[i] = digits[5 - count + i];
    }
    groups[n].count = static_cast<std::uint8_t>(count);
  }
  return groups;
}();

static_assert(kLeadGroups[32768].count == 5 && kLeadGroups[32768].digits[0] == '3');
static_assert(kLeadGroups[7].count == 1 && kLeadGroups[7].digits[0] == '7');

}  // namespace cyclemax::decimal
