// The narrow set of process services the streams and the stop stand on.
// Each system has one implementation file; nothing of it shows through here.
#pragma once

#include <cstdint>
#include <string_view>

namespace cyclemax::platform {

// Opaque to callers: a descriptor on one system, a kernel handle on another.
struct Handle {
  std::uintptr_t value;
};

// The widest unsigned integer the compiler has, for the wide engine's
// paths: 128 bits where it has them, else 64, past which a path goes on in
// wider numbers either way.
#if defined(__SIZEOF_INT128__)
__extension__ using WideWord = unsigned __int128;
#else
using WideWord = std::uint64_t;
#endif

// Done once before anything is read or written: among others, an
// interrupt is noted from here on, to be told of at the next read.
void prepare_process();

Handle standard_input();
Handle standard_output();
Handle standard_error();

// True for an interactive device (a terminal, a console); such input is
// taken one read at a time so that a typed line is answered at once.
bool is_character_device(Handle handle);

// Reads up to `size` bytes into `buffer`. On success `count` is the number
// read, and 0 means the input has ended; on failure it returns false, `count`
// is 0 and last_error_number() tells why.
bool read_bytes(Handle handle, char* buffer, std::uint32_t size, std::uint32_t& count);

// Writes up to `size` bytes; `count` says how many went. Returns false on
// failure, with `count` 0.
bool write_bytes(Handle handle, const char* data, std::uint32_t size, std::uint32_t& count);

// The error number of the last failed read_bytes or write_bytes, already in
// the numbering the streams record.
std::uint16_t last_error_number();

// True when the last failed call was a write that failed because the reader
// has gone (a pipe nobody reads any more): a filter stays silent about that.
bool reader_has_gone();

// The last failed call's cause in the system's own words, for a message to
// a person. Asked only after a call failed; empty where it failed without
// a number.
std::string_view last_error_text();

// Text meant for people (help, version, notices) ends its lines as the
// system's own tools expect; the answers keep CR LF everywhere.
std::string_view user_line_end();

// True where "/?" is how a user asks a program for help.
bool slash_question_asks_for_help();

// True where a console's user ends the input with Ctrl-Z, false where a
// terminal's ends it with Ctrl-D.
bool console_ends_input_with_ctrl_z();

// True where a user's shells hand a file to a program as
// `type FILE | program`, the one way both of that system's shells take;
// false where `program < FILE` is the way.
bool shell_pipes_files_with_type();

// Where the documents are installed; empty where they lie beside the
// program.
std::string_view documentation_folder();

// Ends the process at once: nothing is flushed or closed.
[[noreturn]] void exit_process(std::uint32_t status);

// True once the user has interrupted the run (Ctrl-C, or a request to
// terminate). From then on a read fails at once, so that the run stops at
// its next read; writes go on, so that what it holds can go out.
bool interrupted();

// Ends the process as the interrupt would have ended it.
[[noreturn]] void end_as_interrupted();

// The wide engine's clock and threads. Nothing else runs on a second
// thread, and nothing else asks the time.

// Milliseconds from some fixed moment, never going back.
std::uint64_t monotonic_milliseconds();

// The CPUs this process may run on: those its affinity allows, or fewer
// where a quota of CPU time is set; from 1 to 1024.
unsigned usable_cpus();

// What a worker runs: its index, 0 for the calling thread, tells them apart.
using Work = void (*)(void* context, unsigned index);

// Starts up to `count` - 1 threads that wait for work, once, before the
// first run_on_workers; a thread the system cannot start leaves its share
// to the others. Returns how many threads then run a work, the caller's
// included. The threads take no interrupt: it stays with the caller's
// reads.
unsigned start_workers(unsigned count);

// Runs `work` on every started thread and on the caller, and returns when
// all of them have returned.
void run_on_workers(Work work, void* context);

}  // namespace cyclemax::platform
