// The floor's table: every range answers 1, with no look-up at all. It
// stands ahead of the program's own on the floor's include path, so the
// program's sources build around it unchanged.
#pragma once

#include <cstdint>

namespace cyclemax {

struct CycleTable {
  static constexpr std::int32_t kLargestStored = 32767;
  [[nodiscard]] static std::int16_t largest_cycle_length(std::int16_t /*low*/,
                                                         std::int16_t /*high*/) {
    return 1;
  }
};

inline constexpr CycleTable kCycleTable{};

}  // namespace cyclemax
