#include "wide_engine/wide_engine.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "platform/platform.h"

namespace cyclemax {
namespace {

// Room for a path's terms past the word it was stepped in: no path from a
// number below 2^63 comes near 2^2048.
constexpr std::size_t kMostLimbs = 64;

// A number in 32-bit limbs, the lowest first, stepped a term at a time.
class Limbs {
 public:
  Limbs(const std::uint32_t* limbs, std::size_t count) : count_(count) {
    std::copy_n(limbs, count, limbs_.begin());
    trim();
  }

  [[nodiscard]] bool is_odd() const { return (limbs_[0] & 1U) != 0; }
  // Below 2^32, as one limb.
  [[nodiscard]] bool fits_one_limb() const { return count_ <= 1; }
  [[nodiscard]] std::uint32_t low() const { return limbs_[0]; }

  void halve() {
    for (std::size_t i = 0; i < count_; ++i) {
      const std::uint32_t above = i + 1 < count_ ? limbs_[i + 1] : 0;
      limbs_[i] = (limbs_[i] >> 1U) | (above << 31U);
    }
    trim();
  }
  void triple_and_add_one() {
    std::uint64_t carry = 1;
    for (std::size_t i = 0; i < count_; ++i) {
      const std::uint64_t sum = std::uint64_t{limbs_[i]} * 3 + carry;
      limbs_[i] = static_cast<std::uint32_t>(sum);
      carry = sum >> 32U;
    }
    if (carry != 0) {
      // Unreachable from a number below 2^63; stop rather than count wrong.
      if (count_ == kMostLimbs) {
        std::abort();
      }
      limbs_[count_++] = static_cast<std::uint32_t>(carry);
    }
  }

 private:
  void trim() {
    while (count_ > 1 && limbs_[count_ - 1] == 0) {
      --count_;
    }
  }

  std::array<std::uint32_t, kMostLimbs> limbs_{};
  std::size_t count_;
};

}  // namespace

void WideEngine::prepare(unsigned jobs) {
  if (prepared_) {
    return;
  }
  const unsigned wanted = jobs == 0 ? platform::usable_cpus() : jobs;
  threads_ = std::min(wanted, platform::start_workers(wanted));
  std::uint64_t power = 1;
  for (std::uint64_t& each : powers_of_three_) {
    each = power;
    power *= 3;
  }
  // Sixteen halvings of b, the low bits of n: the parities of n's terms
  // on the way are those of b's, whatever bits lie above.
  for (std::uint32_t b = 0; b < jumps_.size(); ++b) {
    std::uint64_t term = b;
    std::uint32_t odd = 0;
    for (unsigned step = 0; step < kJumpBits; ++step) {
      if (term % 2 == 1) {
        term = (3 * term + 1) / 2;
        ++odd;
      } else {
        term /= 2;
      }
    }
    jumps_[b] = Jump{static_cast<std::uint32_t>(term), odd};
  }
  // Residues in order of where their jumps end, the least first in each
  // group, which the rest of the group then point to.
  static std::array<std::uint16_t, std::size_t{1} << kJumpBits> order;
  for (std::size_t b = 0; b < order.size(); ++b) {
    order[b] = static_cast<std::uint16_t>(b);
  }
  const auto key = [this](std::uint16_t b) {
    return (std::uint64_t{jumps_[b].odd} << 32U) | jumps_[b].reached;
  };
  std::sort(order.begin(), order.end(), [&key](std::uint16_t one, std::uint16_t other) {
    return key(one) != key(other) ? key(one) < key(other) : one < other;
  });
  std::uint16_t least = order[0];
  for (const std::uint16_t b : order) {
    if (key(b) != key(least)) {
      least = b;
    }
    same_as_below_[b] = static_cast<std::uint16_t>(b - least);
  }
  // Each path ends where it falls below its start, whose length is known:
  // none from below the bound rises past 64 bits.
  kept_[1] = 1;
  for (std::uint64_t n = 2; n < kKeptBound; ++n) {
    std::uint64_t term = n;
    std::uint32_t steps = 0;
    while (term >= n) {
      term = term % 2 == 0 ? term / 2 : 3 * term + 1;
      ++steps;
    }
    kept_[n] = static_cast<std::uint16_t>(steps + kept_[term]);
  }
  prepared_ = true;
}

std::uint32_t WideEngine::length_beyond(const std::uint32_t* limbs, std::size_t count) const {
  Limbs term(limbs, count);
  std::uint32_t steps = 0;
  while (!term.fits_one_limb() || term.low() >= kKeptBound) {
    if (term.is_odd()) {
      term.triple_and_add_one();
    } else {
      term.halve();
    }
    ++steps;
  }
  return steps + kept_[term.low()];
}

std::uint32_t WideEngine::cycle_length(std::uint64_t n) const {
  if (n < kKeptBound) {
    return kept_[n];
  }
  return length_in<platform::WideWord>(n);
}

struct WideEngine::Query {
  const WideEngine& engine;
  // The least number of the range, then the least it needs a path for.
  std::uint64_t low;
  std::uint64_t from;
  std::uint64_t top;
  Progress progress;
  std::atomic<std::uint64_t> next_block;
  std::atomic<std::uint64_t> done = 0;
  std::atomic<std::uint32_t> longest = 1;
  std::atomic<bool> interrupted = false;
};

void WideEngine::work_on(void* shared, unsigned index) {
  Query& query = *static_cast<Query*>(shared);
  const std::uint64_t total = query.top - query.from + 1;
  const std::uint64_t last_block = query.top >> kJumpBits;
  std::uint32_t longest = 1;
  for (;;) {
    const std::uint64_t block = query.next_block.fetch_add(1, std::memory_order_relaxed);
    if (block > last_block) {
      break;
    }
    // An interrupt is looked for once a block, well within a tenth of a
    // second: the answer no longer matters.
    if (platform::interrupted()) [[unlikely]] {
      query.interrupted.store(true, std::memory_order_relaxed);
      break;
    }
    const std::uint64_t from = std::max(query.from, block << kJumpBits);
    const std::uint64_t to = std::min(query.top, (block << kJumpBits) | 0xFFFF);
    longest = std::max(longest, query.engine.largest_in_block(from, to, query.low, query.top));
    const std::uint64_t done =
        query.done.fetch_add(to - from + 1, std::memory_order_relaxed) + (to - from + 1);
    if (index == 0) {
      query.progress.advanced(query.progress.watcher, done, total);
    }
  }
  std::uint32_t known = query.longest.load(std::memory_order_relaxed);
  while (longest > known &&
         !query.longest.compare_exchange_weak(known, longest, std::memory_order_relaxed)) {
  }
}

std::uint32_t WideEngine::largest_in_block(std::uint64_t from, std::uint64_t to,
                                           std::uint64_t least, std::uint64_t top) const {
  // The paths of several numbers are stepped side by side: each step waits
  // on its table's load and its product, and the others' steps fill the
  // wait. A path that falls below the kept bound is done, and the next
  // number takes its lane; one that would pass 64 bits goes on alone, in
  // the wider word.
  constexpr std::size_t kLanes = 8;
  static constexpr auto kLimits = limits_of<std::uint64_t>();
  std::array<std::uint64_t, kLanes> terms{};
  std::array<std::uint32_t, kLanes> steps{};
  std::uint64_t next = from;
  // 1 is left out where 1 <= ones_to(top), which 1 alone, the longest of
  // a range of 1, is anyway.
  const std::uint64_t twos = twos_from(least);
  const std::uint64_t ones = ones_to(top);
  // The next number the range needs a path for, or 0 where none is left.
  const auto take = [&]() -> std::uint64_t {
    for (; next <= to; ++next) {
      if (reached_in_range(next, twos, ones)) {
        continue;
      }
      const std::uint16_t below = same_as_below_[next & 0xFFFF];
      if (below == 0 || next < std::uint64_t{1} << kJumpBits || next - below < least) {
        return next++;
      }
    }
    return 0;
  };
  std::size_t busy = 0;
  for (std::uint64_t& term : terms) {
    term = take();
    busy += term != 0 ? 1 : 0;
  }
  std::uint32_t longest = 1;
  while (busy > 0) {
    for (std::size_t lane = 0; lane < kLanes; ++lane) {
      std::uint64_t x = terms[lane];
      if (x >= kKeptBound) {
        const Jump jump = jumps_[static_cast<std::size_t>(x & 0xFFFF)];
        const std::uint64_t high = x >> kJumpBits;
        if (high <= kLimits[jump.odd]) [[likely]] {
          terms[lane] = high * powers_of_three_[jump.odd] + jump.reached;
          steps[lane] += kJumpBits + jump.odd;
          continue;
        }
        longest = std::max(longest, steps[lane] + length_in<platform::WideWord>(x));
      } else if (x != 0) {
        longest = std::max(longest, steps[lane] + kept_[static_cast<std::size_t>(x)]);
      } else {
        continue;
      }
      steps[lane] = 0;
      terms[lane] = take();
      busy -= terms[lane] == 0 ? 1 : 0;
    }
  }
  return longest;
}

std::uint32_t WideEngine::largest_cycle_length(std::int64_t low, std::int64_t high,
                                               Progress progress) const {
  if (high < 1) {
    return 1;
  }
  const auto top = static_cast<std::uint64_t>(high);
  // A number of the lower half has its double in the range too, whose
  // length is one more: only the upper half can hold the largest.
  const auto least = static_cast<std::uint64_t>(std::max<std::int64_t>(low, 1));
  const std::uint64_t from = std::max(least, top / 2 + 1);
  Query query{*this, least, from, top, progress, from >> kJumpBits};
  if (threads_ > 1 && top - from >= kSharedFrom) {
    platform::run_on_workers(work_on, &query);
  } else {
    work_on(&query, 0);
  }
  return query.interrupted.load() ? 0 : query.longest.load();
}

}  // namespace cyclemax
