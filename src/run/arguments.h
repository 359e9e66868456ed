#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "run/standard_streams.h"

namespace cyclemax {

// What the command line asks for, read as GNU tools read theirs: options
// wherever they stand, up to "--"; a long option cut short while it stays
// unambiguous; "-h" for "--help". Pairs come only from standard input: an
// operand is named in a note and not read.
struct Arguments {
  enum class Asks { run, help, version, refused };
  Asks asks = Asks::run;
  StreamModes modes;
  // The threads of the wide engine, the caller's included; 0 where none
  // were asked for.
  unsigned jobs = 0;
  static constexpr unsigned kMostJobs = 1024;

  // The first argument refused, and why.
  enum class Refusal {
    none,
    unrecognized,
    invalid_letter,
    takes_no_value,
    needs_value,
    bad_value,
    needs_wide,
  };
  Refusal refusal = Refusal::none;
  // The argument as given, its letter, the value refused, or the full
  // name of the option that takes no value, needs one, or needs --wide.
  std::string_view refused;
  // An option within two edits of an unrecognized one, or none.
  std::string_view suggestion;

  // The operands other than "-" (which names standard input, where the
  // pairs come from anyway): how many, and the first few.
  static constexpr std::size_t kShownOperands = 3;
  std::size_t operands = 0;
  std::string_view shown_operands[kShownOperands];
};

Arguments read_arguments(std::span<char* const> arguments);

}  // namespace cyclemax
