#pragma once

#include "textio/failure_note.h"
#include "textio/text_output.h"
#include "textio/warnings.h"

namespace cyclemax {

// The lines that tell a person on standard error what the streams below
// recorded, each in the form "cyclemax: FILE[:LINE[:COLUMN]]: MESSAGE" and
// written as soon as it is whole.

// Why the run stopped; nothing when no failure was noted.
void write_diagnostic(TextOutput& errors, const FailureNote& note);

// The first of each kind not yet told, which then counts as told.
void write_untold_warnings(TextOutput& errors, Warnings& warnings);

// For each kind met more than once, how many more there were.
void write_warning_counts(TextOutput& errors, const Warnings& warnings);

}  // namespace cyclemax
