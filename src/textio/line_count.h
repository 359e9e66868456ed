#pragma once

#include <cstdint>

namespace cyclemax {

// Where the bytes counted so far leave the input: how many lines they ended
// and how far into the next one they reach. A stream counts each buffer once,
// as it lets it go, so that a failure can be placed without a rescan.
struct LineCount {
  std::uint64_t ended = 0;
  // Bytes since the last line end.
  std::uint64_t into_line = 0;
  // The last byte counted was a CR: an LF next belongs to the same line end.
  bool after_cr = false;

  // LF, CR and CR LF each end one line, also when a CR LF is split between
  // two calls.
  void count(const char* bytes, std::uint32_t size);

  // The line and column, from 1, of the next byte to be counted.
  [[nodiscard]] std::uint64_t next_line() const { return ended + 1; }
  [[nodiscard]] std::uint64_t next_column() const { return into_line + 1; }
  // The line that holds the last byte counted: a line end belongs to the
  // line it ends. Line 1 before any byte.
  [[nodiscard]] std::uint64_t last_line() const {
    return into_line > 0 || ended == 0 ? ended + 1 : ended;
  }
};

}  // namespace cyclemax
