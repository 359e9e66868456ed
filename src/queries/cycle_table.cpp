#include "queries/cycle_table.h"

namespace cyclemax {

void CycleTable::clear() {
  for (std::int32_t i = 0; i < written_count_; ++i) {
    lengths_[written_[i]] = 0;
  }
  written_count_ = 0;
  best_ = 0;
}

void CycleTable::store(std::uint64_t term, std::int32_t length) {
  if (term > static_cast<std::uint64_t>(kStoreLimit)) {
    return;
  }
  std::int16_t& slot = lengths_[term];
  if (slot == 0) {
    written_[written_count_++] = static_cast<std::uint16_t>(term);
  }
  slot = static_cast<std::int16_t>(length);
}

void CycleTable::walk(std::int16_t n) {
  steps_ = 1;
  path_[1] = static_cast<std::uint64_t>(n);
  if (n < 1) {
    return;
  }
  // Terms stay positive, and 64 bits hold the highest any 16-bit start
  // reaches (121012864) many times over.
  std::uint64_t current = path_[1];
  std::int32_t s = 1;
  while (current != 1 && !known(current)) {
    current = (current & 1U) != 0 ? 3 * current + 1 : current / 2;
    path_[++s] = current;
  }
  std::int32_t start_length = 0;
  if (current == 1) {
    for (std::int32_t k = 1; k <= s; ++k) {
      store(path_[k], s - k + 1);
    }
    start_length = s;
  } else {
    // The term found known keeps its entry; the ones before it count up.
    const std::int32_t known_length = lengths_[current];
    for (std::int32_t k = s - 1; k >= 1; --k) {
      store(path_[k], known_length + (s - k));
    }
    start_length = known_length + s - 1;
  }
  steps_ = s;
  // A walk's later terms are shorter than its start, so the start alone can
  // raise the best length.
  if (start_length > best_) {
    best_ = static_cast<std::int16_t>(start_length);
  }
}

}  // namespace cyclemax
