#pragma once

#include <span>

#include "run/standard_streams.h"

namespace cyclemax {

// What the command line asks for. Pairs come only from standard input.
struct Arguments {
  enum class Asks { run, help, version };
  Asks asks = Asks::run;
  StreamModes modes;
  // Arguments that are none of the options, which the run goes on without.
  bool others = false;
};

// A lone --help or --version, or a start of one, is answered instead of a
// run; the stream modes, in any order, any number of times, choose how the
// run reads and writes; any other argument is noted.
Arguments read_arguments(std::span<char* const> arguments);

}  // namespace cyclemax
