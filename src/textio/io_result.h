#pragma once

#include <cstdint>

namespace cyclemax {

struct FailureNote;

// The one failure the streams have met, 0 for none. Once set, stream
// operations do nothing until the check after the statement takes it.
struct IoResult {
  std::uint16_t number = 0;
  // Where the first failure is described for a person; none for a stream
  // whose failures nobody tells.
  FailureNote* note = nullptr;

  [[nodiscard]] bool failed() const { return number != 0; }

  // The first failure is the cause; later ones are its consequences.
  void record(std::uint16_t failure) {
    if (number == 0) {
      number = failure;
    }
  }

  void replace(std::uint16_t failure) { number = failure; }

  // The note stays: it describes the failure taken.
  std::uint16_t take() {
    const std::uint16_t taken = number;
    number = 0;
    return taken;
  }
};

// Failures the streams raise themselves, beside the platform's own numbers.
inline constexpr std::uint16_t kInvalidNumber = 106;
inline constexpr std::uint16_t kShortWrite = 101;

}  // namespace cyclemax
