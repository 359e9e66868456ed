// Everything the program says to a person, worded here and nowhere else:
// the help, the version, the notes and warnings, the line that tells why a
// run stopped, and the report. Each is written through the streams below.
#pragma once

#include <cstdint>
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

// Arguments other than the options were given.
void write_arguments_note(TextOutput& errors);

// Why the run stopped; nothing when no failure was noted.
void write_diagnostic(TextOutput& errors, const FailureNote& note);

// The first of each kind noted and not yet told, in the order of the kinds.
void write_untold_warnings(TextOutput& errors, const Warnings& warnings);

// For each kind met more than once, how many more there were.
void write_warning_counts(TextOutput& errors, const Warnings& warnings);

// The report of a stop on standard output: the number, where it was met,
// and the point in start-up to which the query loop returns.
void write_report(TextOutput& out, std::uint16_t number, std::uint32_t where,
                  std::uint32_t return_point);

}  // namespace cyclemax::words
