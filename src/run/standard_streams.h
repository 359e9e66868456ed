#pragma once

#include <cstdint>
#include <string_view>

#include "run/query_progress.h"
#include "streams/failure_note.h"
#include "streams/io_result.h"
#include "streams/text_input.h"
#include "streams/text_output.h"

namespace cyclemax {

struct Arguments;

// How a run takes and hands on its bytes, asked for by name at start-up;
// without either, every read and write is the console's own.
struct StreamModes {
  // Refills of a block from one read each; answers written a block at a
  // time, and before anything else is written.
  bool buffered = false;
  // Every input read as a console is, one read per refill, so that each
  // line is answered as it arrives.
  bool line_buffered = false;
  // Numbers held in 64 bits, their answers computed by the wide engine.
  bool wide = false;
};

// Where a failure was met. The values are fixed, so a report reads the same
// on every run and every build.
enum class Location : std::uint32_t {
  end_test = 0x00401010,
  read_statement = 0x00401020,
  echo_statement = 0x00401030,
  result_statement = 0x00401040,
};

// The point in start-up to which the query loop returns.
inline constexpr std::uint32_t kStartupReturnPoint = 0x00401100;

// The streams of one run, and what the run does with them. The report has
// an output of its own so that a stop never mixes its lines into bytes the
// answers had buffered. Standard error keeps its failures apart: nothing
// written there may change how the run on the other two goes. The first
// failure of the other two is noted for the line that tells a person where
// and why the run stopped.
class StandardStreams {
 public:
  // Binds to the handles as the process received them; nothing is opened.
  // The modes are fixed from here on.
  void bind(StreamModes modes = {});

  // A text asked for on the command line instead of a run, in one write;
  // nothing is read. A text that did not arrive is said on standard error,
  // unless its reader has gone, and the status says so too.
  [[noreturn]] void show(std::string_view text);
  // An option refused: why, on standard error, and status 2, before
  // anything is read.
  [[noreturn]] void refuse(const Arguments& arguments);
  // Operands name files that are not read. At a terminal the user plainly
  // meant the file, and the run ends with status 2 rather than wait for the
  // keyboard; elsewhere it goes on.
  void note_operands(const Arguments& arguments);

  // Answers every pair on the input, one line each; returns when the input
  // ends and stops the process on any failure. A wide run shares its long
  // ranges among `jobs` threads, or one for each CPU it may use for 0.
  void run_queries(unsigned jobs);

  // Stops the run if the statement just finished left a failure.
  void check_io(Location location);
  // Answers held in a block go before a line on standard error, once the
  // statement's own failure is taken; where they cannot be written, the
  // run stops here, before the line, as it would have stopped with each
  // answer written at once.
  void hand_over_held(Location location);
  // Writes the report and ends the process with `number` as its status.
  [[noreturn]] void run_error(std::uint16_t number, Location location);
  // The query loop has returned: status 0, nothing more written but answers
  // still held in a block.
  [[noreturn]] void end_normally();
  // The user interrupted the run: what it holds goes out as at a stop,
  // then what was warned so far, and the process ends as the interrupt
  // would end it.
  [[noreturn]] void end_interrupted();

 private:
  // Tells on standard error the first of each kind of warning the input
  // has noted and not yet told.
  void tell_warnings();
  // The same where the run ends, whatever befell standard error before;
  // after an interrupt, on a line of their own.
  void tell_warnings_at_the_end(bool on_a_line_of_its_own);
  // The input is done with: tells how many more of each kind there were.
  void tell_warning_counts();
  // The query loop, for answers handed on as `kHanding` says and numbers
  // held in `kBits` bits.
  template <TextOutput::Handing kHanding, unsigned kBits>
  [[gnu::hot, gnu::noinline]] void answer_pairs();
  // The answer for a pair held in 64 bits whose range reaches past the
  // cycle table, its echo written; the run stops here where the user
  // interrupts it.
  [[gnu::noinline]] std::uint32_t answer_past_table(std::int64_t first, std::int64_t second);

  FailureNote note_;
  IoResult result_{note_};
  TextInput input_;
  TextOutput output_;
  TextOutput report_;
  IoResult error_result_;
  TextOutput errors_;
  // A wide query's progress has a line of its own on standard error, whose
  // failures change nothing.
  IoResult progress_result_;
  TextOutput progress_line_;
  QueryProgress progress_;
  // The wide engine's threads, or 0 for one for each CPU.
  unsigned jobs_ = 0;
  // Used only when the answers are handed on a block at a time.
  AnswerBlock block_{};
};

}  // namespace cyclemax
