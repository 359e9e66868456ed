// A fuzz corpus file gives the same numbers on every machine, whatever its
// byte order.
#include <gtest/gtest.h>

#include <cstdint>

#include "check.h"

namespace cyclemax::fuzzing {
namespace {

TEST(FuzzInput, FourBytesAreANumberLeastSignificantFirst) {
  struct Case {
    std::uint8_t bytes[4];
    std::int32_t value;
  };
  const Case cases[] = {
      {{0x01, 0x00, 0x00, 0x00}, 1},
      {{0x00, 0x00, 0x00, 0x80}, INT32_MIN},
      {{0xff, 0xff, 0xff, 0x7f}, INT32_MAX},
      {{0xff, 0xff, 0xff, 0xff}, -1},
      // The start of a corpus file, "-214": what it has always meant on x86-64.
      {{'-', '2', '1', '4'}, 0x3431322d},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(little_endian_int32(c.bytes), c.value) << c.value;
  }
}

}  // namespace
}  // namespace cyclemax::fuzzing
