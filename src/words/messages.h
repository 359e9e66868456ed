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

// A line end alone, so that what follows starts on a line of its own.
void write_line_end(TextOutput& errors);

// The report of a stop on standard output: the number, where it was met,
// and the point in start-up to which the query loop returns.
void write_report(TextOutput& out, std::uint16_t number, std::uint32_t where,
                  std::uint32_t return_point);

}  // namespace cyclemax::words
