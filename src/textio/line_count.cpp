#include "textio/line_count.h"

#include <cstddef>
#include <cstring>

namespace cyclemax {
namespace {

constexpr bool ends_line(char byte, char before) {
  return byte == '\r' || (byte == '\n' && before != '\r');
}

#if defined(__GNUC__) && (defined(__SSE2__) || defined(__ARM_NEON))
// Sixteen bytes at a time where the compiler and the processor offer it: a
// buffer is counted in a few dozen steps, not a few per byte.
using Lanes = signed char __attribute__((vector_size(16)));
constexpr std::uint32_t kLanes = sizeof(Lanes);
// Each lane of a sum grows by at most 1 a step; below 32, eight lanes add
// up in one multiplication without a carry between them.
constexpr std::uint32_t kStepsPerSum = 31;

Lanes load(const char* bytes) {
  Lanes lanes;
  std::memcpy(&lanes, bytes, sizeof lanes);
  return lanes;
}

// -1 in each lane whose byte ends a line; the byte before `bytes` is one of
// the buffer's too.
Lanes line_ends_at(const char* bytes) {
  const Lanes now = load(bytes);
  const Lanes before = load(bytes - 1);
  const Lanes line_feed = now == '\n';
  // An LF after a CR is part of that CR's line end.
  return ((now == '\r') | line_feed) ^ (line_feed & (before == '\r'));
}

std::uint64_t lane_total(Lanes sum) {
  std::uint64_t halves[2];
  std::memcpy(halves, &sum, sizeof halves);
  constexpr std::uint64_t kOnes = 0x0101010101010101U;
  return ((halves[0] * kOnes) >> 56U) + ((halves[1] * kOnes) >> 56U);
}

// Line ends among the bytes from `at` (at least 1) on, when more than kLanes
// bytes are given: whole steps, then the last kLanes bytes with the lanes
// already counted left out. `at` ends at `size`.
std::uint64_t count_in_lanes(const char* bytes, std::uint32_t size, std::uint32_t& at) {
  if (size <= kLanes) {
    return 0;
  }
  std::uint64_t ends = 0;
  const char* step = bytes + at;
  const char* const steps_end = step + std::size_t{(size - at) / kLanes} * kLanes;
  while (step < steps_end) {
    constexpr auto kSumBytes = static_cast<std::ptrdiff_t>(kStepsPerSum) * kLanes;
    const char* const sum_end = steps_end - step > kSumBytes ? step + kSumBytes : steps_end;
    Lanes sum{};
    for (; step < sum_end; step += kLanes) {
      sum -= line_ends_at(step);
    }
    ends += lane_total(sum);
  }
  at = static_cast<std::uint32_t>(step - bytes);
  if (at < size) {
    const std::uint32_t last = size - kLanes;
    constexpr Lanes kLane = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    const Lanes fresh = kLane >= static_cast<signed char>(at - last);
    ends += lane_total(-(line_ends_at(bytes + last) & fresh));
    at = size;
  }
  return ends;
}
#else
std::uint64_t count_in_lanes(const char* /*bytes*/, std::uint32_t /*size*/, std::uint32_t& /*at*/) {
  return 0;
}
#endif

}  // namespace

void LineCount::count(const char* bytes, std::uint32_t size) {
  if (size == 0) {
    return;
  }
  std::uint64_t ends = ends_line(bytes[0], after_cr ? '\r' : '\0') ? 1 : 0;
  std::uint32_t at = 1;
  ends += count_in_lanes(bytes, size, at);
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
