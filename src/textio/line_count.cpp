#include "textio/line_count.h"

namespace cyclemax {

void LineCount::count(const char* bytes, std::uint32_t size) {
  if (size == 0) {
    return;
  }
  // Every CR ends a line, and every LF that does not follow a CR. Branch
  // free, so that the compiler can take a buffer many bytes at a time.
  std::uint32_t ends = (bytes[0] == '\r') || (bytes[0] == '\n' && !after_cr) ? 1 : 0;
  for (std::uint32_t at = 1; at < size; ++at) {
    ends += static_cast<std::uint32_t>(bytes[at] == '\r') +
            static_cast<std::uint32_t>(bytes[at] == '\n' && bytes[at - 1] != '\r');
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
