#include "textio/error_stop.h"

#include "platform/platform.h"
#include "textio/diagnostics.h"

namespace cyclemax {
namespace {

void write_hex8(TextOutput& out, std::uint32_t value) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  for (int shift = 28; shift >= 0; shift -= 4) {
    out.write_char(kDigits[(value >> shift) & 0xFU]);
  }
}

// A line that cannot be written stops the rest: every write after a
// failure does nothing.
void write_report(TextOutput& out, std::uint16_t number, std::uint32_t where) {
  out.write_text("Runtime error ");
  out.write_integer(number);
  out.write_text(" at 0x");
  write_hex8(out, where);
  out.write_line_end();
  out.write_text("  0x");
  write_hex8(out, where);
  out.write_line_end();
  out.write_text("  0x");
  write_hex8(out, kStartupReturnPoint);
  out.write_line_end();
  out.write_line_end();
}

}  // namespace

void check_io(StandardStreams& streams, Location location) {
  if (!streams.result.failed()) {
    return;
  }
  run_error(streams, streams.result.take(), location);
}

void tell_warnings(StandardStreams& streams) {
  write_untold_warnings(streams.errors, streams.input.warnings);
}

void tell_warning_counts(StandardStreams& streams) {
  write_warning_counts(streams.errors, streams.input.warnings);
}

void run_error(StandardStreams& streams, std::uint16_t number, Location location) {
  // Answers still held in a block stand before the report. Written at once,
  // they would have met a failure of their own before this stop: such a
  // failure is the one reported, and the one the note tells.
  if (streams.block.used > 0) {
    const FailureNote cause = streams.note;
    streams.note = FailureNote{};
    streams.block.write_out();
    if (streams.block.lost) {
      number = streams.result.take();
    } else {
      streams.note = cause;
    }
  }
  // A block of answers that could not be written fails where its first
  // statement would have failed, written at once: an output that takes
  // nothing gets the same report as without a block.
  if (streams.block.lost) {
    location = streams.block.begins_with_line_end_statement ? Location::result_statement
                                                            : Location::echo_statement;
  }
  const auto where = static_cast<std::uint32_t>(location);
  write_report(streams.report, number, where);
  // A report that did not reach standard output would leave nothing but the
  // status; a reader that has gone wants nothing more, as with any filter.
  const bool report_lost = streams.result.failed();
  if (!report_lost || !platform::reader_has_gone()) {
    // An earlier failure there, of a notice, must not silence this.
    streams.error_result = IoResult{};
    // What the input noted before the stop comes first, and why the run
    // stopped last, where a person looks for it.
    write_untold_warnings(streams.errors, streams.input.warnings);
    if (report_lost) {
      write_report(streams.errors, number, where);
    }
    write_warning_counts(streams.errors, streams.input.warnings);
    write_diagnostic(streams.errors, streams.note);
  }
  // The status stays the number reported, whatever became of the report.
  platform::exit_process(number);
}

void end_normally(StandardStreams& streams) {
  streams.block.write_out();
  check_io(streams, Location::end_test);
  platform::exit_process(0);
}

}  // namespace cyclemax
