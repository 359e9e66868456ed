#pragma once

#include <cstddef>
#include <cstdint>

#include "streams/text_output.h"
#include "wide_engine/wide_engine.h"
#include "words/messages.h"

namespace cyclemax {

// How far a long wide query has come, for the person waiting on it. At a
// terminal, a line that shows the progress from two seconds on, drawn
// again now and then, and erased when the query ends; elsewhere, one
// warning where the query would take past ten minutes. Nothing of it is
// asked of the system before a query has run two seconds.
class QueryProgress {
 public:
  QueryProgress() = default;
  QueryProgress(const QueryProgress&) = delete;
  QueryProgress& operator=(const QueryProgress&) = delete;
  ~QueryProgress() = default;

  // `line` goes on its own output, so that it never hands on what another
  // holds; a warning goes to `errors`, in order with what else is written.
  // `echoes` is false where the answers are held: no echo stands on the
  // screen then.
  void bind(TextOutput& line, TextOutput& errors, bool echoes);

  // The query of a pair begins, its echo written, the pair ended on
  // `line`; its range reaches past the cycle table.
  void begin(std::int64_t first, std::int64_t second, std::uint64_t line);
  void advanced(std::uint64_t done, std::uint64_t total);
  // What the engine tells of the query.
  [[nodiscard]] WideEngine::Progress watching() {
    return {[](void* self, std::uint64_t done, std::uint64_t total) {
              static_cast<QueryProgress*>(self)->advanced(done, total);
            },
            this};
  }
  // The query has ended, answered or not: the screen shows what it would
  // have shown without a progress line.
  void end() {
    if (drawn_ > 0) [[unlikely]] {
      erase();
    }
  }

 private:
  void erase();

  TextOutput* line_ = nullptr;
  TextOutput* errors_ = nullptr;
  bool echoes_ = false;
  // Whether standard error is a terminal, and the answers' output too;
  // asked once, the first time a query runs long.
  bool looked_ = false;
  bool at_terminal_ = false;
  words::Echo echo_{};
  std::uint64_t numbers_ = 0;
  std::uint64_t pair_line_ = 0;
  std::uint64_t started_ = 0;
  std::uint64_t next_look_ = 0;
  bool warned_ = false;
  std::size_t drawn_ = 0;
};

}  // namespace cyclemax
