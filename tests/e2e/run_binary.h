// Runs the built program on real descriptors and collects its bytes and status.
#pragma once

#include <chrono>
#include <cstddef>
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
  write_only,        // a file opened only for writing
  hung_up_terminal,  // the controlling end of a terminal whose other end wrote the input, then
                     // closed
  socket,            // a connected local socket, written while the program runs, then closed
  reset_socket,      // a network connection whose peer sent the input and reset it at once
  open_pipe,         // a pipe holding the input whose write end stays open
  lone_socket,       // a local stream socket connected to nothing
  endless_zeros,     // a device that gives NUL bytes for ever
  dripped_pipe,      // a pipe written a few bytes at a time, with pauses between
};

enum class Sink {
  pipe,                // captured through a pipe
  closed,              // descriptor 1 closed
  full,                // a device that is always full
  broken_pipe,         // a pipe whose reader has gone
  size_limited,        // a file, with the program limited to files of 12 bytes
  nonblocking_pipe,    // a pipe in non-blocking mode that is read only after a while
  packets,             // a local packet socket, which keeps each write apart
  block_size_limited,  // a file, with the program limited to kBlockSizeLimit bytes
};

// Past two blocks of 64 KiB, and not on a block's edge.
inline constexpr std::size_t kBlockSizeLimit = 2 * 65536 + 1000;

// Standard error: captured, or one the program cannot write to.
enum class ErrorSink {
  pipe,    // captured into Outcome::errors
  closed,  // descriptor 2 closed
  full,    // a device that is always full
  output,  // standard output's own descriptor: the order of the two shows
};

struct Outcome {
  std::string output;
  std::string errors;               // what reached standard error
  std::string unread;               // what the program left in an open pipe
  std::vector<std::string> writes;  // Sink::packets: standard output's writes, one by one
  int exit_status = -1;             // -1 when killed by a signal
  int signal = 0;
};

// Makes sure descriptors 0, 1 and 2 are open, so that descriptors a test
// opens never land on them, and that a program that stops reading cannot
// kill the tests with SIGPIPE.
void prepare_test_process();

// The program under test: the build's own, unless CYCLEMAX_PROGRAM names
// another. CYCLEMAX_RUNNER, when set, is the program that runs it (Wine, for
// the Windows build); otherwise it runs under the emulator this build's
// programs need, when they are built for another machine.
std::vector<std::string> program_runner();

// The folder the program under test names for its README: `this_build`'s,
// unless CYCLEMAX_PROGRAM_DOC_DIR names the one another build was made for.
std::string program_doc_dir(const char* this_build);

// The program under test is a Windows build under Wine (CYCLEMAX_WINE set),
// whose system answers some things its own way.
bool under_wine();

// The command that runs the program under test with `arguments`, its runner
// first.
std::vector<std::string> program_command(const std::vector<std::string>& arguments = {});

// In a forked child: runs `command` with the default signal actions, not the
// ones the tests chose. Only async-signal-safe calls; exits 127 on failure.
[[noreturn]] void exec_program(char* const* argv);

// Pointers into `command`, ended by a null, for exec_program.
std::vector<char*> argument_vector(std::vector<std::string>& command);

Outcome run_cyclemax(std::string_view input, Source source, Sink sink = Sink::pipe,
                     const std::vector<std::string>& arguments = {},
                     ErrorSink error_sink = ErrorSink::pipe);

const char* source_name(Source source);

// The ways of reading and writing a run can be asked for, each as the
// arguments that ask for it: the default first. Under Wine, where every
// start costs a second, the two together stay out.
std::vector<std::vector<std::string>> stream_modes();
std::string mode_name(const std::vector<std::string>& arguments);

// True once the process `pid` is held in the system call `number` (on
// descriptor `descriptor`, when that is not -1), as the kernel shows it;
// false when that has not happened within `wait`.
bool held_in_call(int pid, long number, int descriptor, std::chrono::milliseconds wait);

}  // namespace cyclemax::testing
