#include "queries/cycle_table.h"

namespace cyclemax {

void CycleTable::clear() {
  for (std::int32_t i = 0; i < written_count_; ++i) {
    lengths_[written_[i]] = 0;
  }
  written_count_ = 0;
  best_ = 0;
}

void CycleTable::walk(std::int16_t n) {
  steps_ = 1;
  path_[1] = static_cast<std::uint64_t>(n);
  if (n < 1) {
    return;
  }
  std::int32_t written = written_count_;
  // Every positive walk ends at 1 or at a term whose own walk did, so 1 may
  // be known from the start: the walk then stops at 1 as at any known term,
  // and the lengths it stores are the same.
  if (lengths_[1] == 0) {
    lengths_[1] = 1;
    written_[written++] = 1;
  }
  // Terms stay positive, and 64 bits hold the highest any 16-bit start
  // reaches (121012864) many times over.
  std::uint64_t current = path_[1];
  std::int32_t s = 1;
  while (!known(current)) {
    // Odd and even come in no pattern a branch could learn; select instead.
    const std::uint64_t odd = 0U - (current & 1U);
    current = ((3 * current + 1) & odd) | ((current >> 1) & ~odd);
    path_[++s] = current;
  }
  // Every term before the last was unknown, or the walk would have stopped
  // there, so each store is a first store and is logged for clear.
  std::int32_t length = lengths_[current];
  for (std::int32_t k = s - 1; k >= 1; --k) {
    ++length;
    const std::uint64_t term = path_[k];
    if (term <= kStoreLimit) {
      lengths_[term] = static_cast<std::int16_t>(length);
      written_[written++] = static_cast<std::uint16_t>(term);
    }
  }
  written_count_ = written;
  steps_ = s;
  // A walk's later terms are shorter than its start, so the start alone can
  // raise the best length; a start already known cannot.
  if (length > best_) {
    best_ = static_cast<std::int16_t>(length);
  }
}

}  // namespace cyclemax
