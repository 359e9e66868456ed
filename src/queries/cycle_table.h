#pragma once

#include <array>
#include <cstdint>

namespace cyclemax {

// Cycle lengths learned while one pair is answered.
//
// Entries 1..10000 are the table proper. Lengths of numbers above it, up to
// the largest 16-bit starting number, are kept beside it for the same pair,
// so walks from large starting numbers stop early too; larger terms are
// walked through without being stored. Every store is logged, so clear costs
// what the pair wrote.
class CycleTable {
 public:
  static constexpr std::int32_t kEntries = 10000;
  static constexpr std::uint64_t kStoreLimit = 32767;
  // No walk from a 16-bit starting number has more than 308 terms.
  static constexpr std::int32_t kPathCapacity = 10000;

  void clear();

  // Learns the cycle length of n and of every term on its walk not yet
  // known. A starting number below 1 has no cycle length and learns nothing.
  void walk(std::int16_t n);

  // The larger of m and every length learned since clear.
  [[nodiscard]] std::int16_t refresh_max(std::int16_t m) const { return m < best_ ? best_ : m; }

  // Entry v (1..10000) of the table: its cycle length, or 0 while unknown.
  [[nodiscard]] std::int16_t entry(std::int32_t v) const { return lengths_[v]; }

  // The terms of the last walk, 1-based as they were met.
  [[nodiscard]] std::int32_t path_length() const { return steps_; }
  [[nodiscard]] std::uint64_t path_term(std::int32_t k) const { return path_[k]; }

 private:
  [[nodiscard]] bool known(std::uint64_t term) const {
    return term <= kStoreLimit && lengths_[term] != 0;
  }

  std::array<std::int16_t, kStoreLimit + 1> lengths_{};
  std::array<std::uint64_t, kPathCapacity + 1> path_{};
  // Each number is logged at most once per pair.
  std::array<std::uint16_t, kStoreLimit + 1> written_{};
  std::int32_t written_count_ = 0;
  std::int32_t steps_ = 0;
  std::int16_t best_ = 0;
};

}  // namespace cyclemax
