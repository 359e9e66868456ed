#pragma once

#include <cstdint>

namespace cyclemax {

class FailureNote;

// The one failure the streams have met, 0 for none. Once set, stream
// operations do nothing until the check after the statement takes it.
class IoResult {
 public:
  constexpr IoResult() = default;
  // `note` describes the first failure for a person.
  constexpr explicit IoResult(FailureNote& note) : note_(&note) {}

  [[nodiscard]] bool failed() const { return number_ != 0; }
  [[nodiscard]] std::uint16_t number() const { return number_; }

  // The first failure is the cause; later ones are its consequences.
  void record(std::uint16_t failure) {
    if (number_ == 0) {
      number_ = failure;
    }
  }
  void replace(std::uint16_t failure) { number_ = failure; }
  // The note stays: it describes the failure taken.
  std::uint16_t take() {
    const std::uint16_t taken = number_;
    number_ = 0;
    return taken;
  }

  // The note a failure being recorded should fill: none when an earlier
  // failure already fills it, or when nobody keeps notes for this stream.
  [[nodiscard]] FailureNote* open_note() const;

 private:
  std::uint16_t number_ = 0;
  FailureNote* note_ = nullptr;
};

// Failures the streams raise themselves, beside the platform's own numbers.
inline constexpr std::uint16_t kInvalidNumber = 106;
inline constexpr std::uint16_t kShortWrite = 101;

}  // namespace cyclemax
