// Runs the built program on real descriptors and collects its bytes and status.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cyclemax::testing {

enum class Source {
  file,              // a regular file holding the input
  pipe,              // a pipe, written while the program runs, then closed
  nonblocking_pipe,  // a pipe in non-blocking mode whose bytes arrive late
  closed,            // descriptor 0 closed
  directory,         // a directory opened for reading
};

enum class Sink {
  pipe,         // captured through a pipe
  closed,       // descriptor 1 closed
  full,         // a device that is always full
  broken_pipe,  // a pipe whose reader has gone
};

struct Outcome {
  std::string output;
  int exit_status = -1;  // -1 when killed by a signal
  int signal = 0;
};

// Makes sure descriptors 0, 1 and 2 are open, so that descriptors a test
// opens never land on them, and that a program that stops reading cannot
// kill the tests with SIGPIPE.
void prepare_test_process();

// The program under test: the build's own, unless CYCLEMAX_PROGRAM names
// another; CYCLEMAX_RUNNER, when set, is the program that runs it (an
// emulator for a program built for another system).
bool under_runner();

Outcome run_cyclemax(std::string_view input, Source source, Sink sink = Sink::pipe,
                     const std::vector<std::string>& arguments = {});

const char* source_name(Source source);

}  // namespace cyclemax::testing
