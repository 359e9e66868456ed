// Everything the program says to a person, worded here and nowhere else:
// the help, the version, the notes and warnings, the line that tells why a
// run stopped, and the report. Each is written through the streams below.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "streams/failure_note.h"
#include "streams/text_output.h"
#include "streams/warnings.h"

namespace cyclemax::words {

// The texts asked for on the command line, each whole, its lines ended as
// the system's own tools end theirs.
std::string_view help_text();
std::string_view version_text();

// The lines on standard error, each in the form
// "cyclemax: FILE[:LINE[:COLUMN]]: MESSAGE" or "cyclemax: MESSAGE", and
// each written as soon as it is whole.

// An option refused, as GNU tools word it, then where to look: an
// unrecognized long one as given, with an option within two edits of it
// where there is one; a letter that is no option; a value given to an
// option that takes none, by the option's full name.
void write_unrecognized_option(TextOutput& errors, std::string_view argument,
                               std::string_view suggestion);
void write_invalid_letter(TextOutput& errors, std::string_view letter);
void write_option_takes_no_value(TextOutput& errors, std::string_view name);
// An option that takes a value given none; a count of jobs refused; an
// option given without --wide, which alone it works with.
void write_option_needs_value(TextOutput& errors, std::string_view name);
void write_invalid_jobs(TextOutput& errors, std::string_view value);
void write_option_needs_wide(TextOutput& errors, std::string_view name);

// Operands name files that are not read: the first few, how many more, and
// how to give the first as standard input.
void write_operands_note(TextOutput& errors, std::span<const std::string_view> shown,
                         std::size_t count);

// Why the run stopped; nothing when no failure was noted.
// `wide`: numbers are held in 64 bits, which the default names for a
// number out of its range.
void write_diagnostic(TextOutput& errors, const FailureNote& note, bool wide);

// The first of each kind noted and not yet told, in the order of the kinds.
void write_untold_warnings(TextOutput& errors, const Warnings& warnings);

// For each kind met more than once, how many more there were.
void write_warning_counts(TextOutput& errors, const Warnings& warnings);

// Whether the two above would write anything.
bool has_lines_to_tell(const Warnings& warnings);

// A wide query's progress, drawn again over what was drawn before, from
// the start of the line: the query's echo first where the screen shows it,
// then the share done (in tenths of a percent), the rate in numbers of the
// range a second, and the time left. Returns the length drawn after the
// echo, for the next call.
struct Echo {
  bool shown;
  std::int64_t first;
  std::int64_t second;
};
std::size_t write_progress(TextOutput& progress, const Echo& echo, std::size_t drawn,
                           std::uint32_t permille, std::uint64_t rate, std::uint64_t seconds_left);
// The same line as if none had been drawn: room for a key's echo after
// what was drawn is cleared too.
void write_progress_erased(TextOutput& progress, const Echo& echo, std::size_t drawn);
// A query whose pair ends on `line` will take about `seconds` in all.
void write_long_query_warning(TextOutput& errors, std::uint64_t line, std::uint64_t seconds);

// A line end alone, so that what follows starts on a line of its own.
void write_line_end(TextOutput& errors);

// The report of a stop on standard output: the number, where it was met,
// and the point in start-up to which the query loop returns.
void write_report(TextOutput& out, std::uint16_t number, std::uint32_t where,
                  std::uint32_t return_point);

}  // namespace cyclemax::words
