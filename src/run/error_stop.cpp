#include "platform/platform.h"
#include "run/standard_streams.h"
#include "words/messages.h"

namespace cyclemax {

void StandardStreams::check_io(Location location) {
  if (!result_.failed()) {
    return;
  }
  // An interrupt fails the next read: it stops the run, with no report.
  if (platform::interrupted()) [[unlikely]] {
    end_interrupted();
  }
  run_error(result_.take(), location);
}

void StandardStreams::hand_over_held(Location location) {
  output_.hand_over_held();
  check_io(location);
}

void StandardStreams::tell_warnings() {
  words::write_untold_warnings(errors_, input_.warnings());
  input_.mark_warnings_told();
}

void StandardStreams::tell_warnings_at_the_end(bool on_a_line_of_its_own) {
  // An earlier failure there, of a notice, must not silence this.
  error_result_ = IoResult{};
  // A terminal shows an interrupt's key where the cursor was.
  if (on_a_line_of_its_own && words::has_lines_to_tell(input_.warnings()) &&
      platform::is_character_device(platform::standard_error())) {
    words::write_line_end(errors_);
  }
  tell_warnings();
}

void StandardStreams::tell_warning_counts() {
  words::write_warning_counts(errors_, input_.warnings());
}

void StandardStreams::run_error(std::uint16_t number, Location location) {
  // Answers still held in a block stand before the report. Written at once,
  // they would have met a failure of their own before this stop: such a
  // failure is the one reported, and the one the note tells. Statements
  // after a lost block are dropped with it.
  if (output_.holds_bytes() && !output_.lost_held_bytes()) {
    const FailureNote cause = note_;
    note_ = FailureNote{};
    output_.hand_over_held();
    if (output_.lost_held_bytes()) {
      number = result_.take();
    } else {
      note_ = cause;
    }
  }
  // A block of answers that could not be written fails where its first
  // statement would have failed, written at once: an output that takes
  // nothing gets the same report as without a block.
  if (output_.lost_held_bytes()) {
    location = output_.block_begins_with_line_end() ? Location::result_statement
                                                    : Location::echo_statement;
  }
  const auto where = static_cast<std::uint32_t>(location);
  words::write_report(report_, number, where, kStartupReturnPoint);
  // A report that did not reach standard output would leave nothing but the
  // status; a reader that has gone wants nothing more, as with any filter.
  const bool report_lost = result_.failed();
  if (!report_lost || !platform::reader_has_gone()) {
    // What the input noted before the stop comes first, and why the run
    // stopped last, where a person looks for it.
    tell_warnings_at_the_end(false);
    if (report_lost) {
      words::write_report(errors_, number, where, kStartupReturnPoint);
    }
    tell_warning_counts();
    words::write_diagnostic(errors_, note_, input_.is_wide());
  }
  // The status stays the number reported, whatever became of the report.
  platform::exit_process(number);
}

void StandardStreams::end_normally() {
  output_.hand_over_held();
  check_io(Location::end_test);
  platform::exit_process(0);
}

void StandardStreams::end_interrupted() {
  output_.hand_over_held();
  tell_warnings_at_the_end(true);
  tell_warning_counts();
  platform::end_as_interrupted();
}

}  // namespace cyclemax
