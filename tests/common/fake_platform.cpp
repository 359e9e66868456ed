/*
 * Keeps one in-memory state behind the platform functions, so a test scripts input, output,
 * terminals and clock, runs the code, then looks at what was recorded. Reads consume the scripted
 * chunks in order, and writes are cut or refused as the output script says. A failing call leaves
 * its error number in the state, where the last-error functions find it. The state outlives a
 * test, so reset() has to come before each new script.
 */
#include "fake_platform.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <utility>

#include "platform/platform.h"

namespace cyclemax {
namespace {

struct FakeState {
  std::vector<fake::Read> reads;
  std::size_t next_read = 0;
  bool console = false;
  bool windows = false;
  fake::OutputScript output;
  std::string written;
  std::string errors_written;
  std::vector<std::string> write_calls;
  std::vector<std::uint32_t> read_requests;
  std::string bytes_read;
  std::uint16_t last_error = 0;
  std::string last_error_text;
  bool reader_gone = false;
  bool output_at_terminal = false;
  bool errors_at_terminal = false;
  std::uint64_t clock = 0;
};

// Built on first use, so it is ready even for a caller that runs during static initialization.
FakeState& state() {
  static FakeState instance;
  return instance;
}

constexpr std::uintptr_t kInput = 0;
constexpr std::uintptr_t kOutput = 1;
constexpr std::uintptr_t kError = 2;

}  // namespace

namespace fake {

void reset() { state() = FakeState{}; }

void use_windows_conventions() { state().windows = true; }

void script_input(std::vector<Read> reads, bool console) {
  state().reads = std::move(reads);
  state().next_read = 0;
  state().console = console;
}

void script_output(OutputScript script) { state().output = script; }

void script_terminals(bool output, bool errors) {
  state().output_at_terminal = output;
  state().errors_at_terminal = errors;
}

void set_clock(std::uint64_t milliseconds) { state().clock = milliseconds; }

const std::string& written() { return state().written; }
const std::string& errors_written() { return state().errors_written; }
const std::vector<std::string>& write_calls() { return state().write_calls; }
const std::vector<std::uint32_t>& read_requests() { return state().read_requests; }
const std::string& bytes_read() { return state().bytes_read; }

}  // namespace fake

namespace platform {

void prepare_process() {}
Handle standard_input() { return Handle{kInput}; }
Handle standard_output() { return Handle{kOutput}; }
Handle standard_error() { return Handle{kError}; }

bool is_character_device(Handle handle) {
  return (handle.value == kInput && state().console) ||
         (handle.value == kOutput && state().output_at_terminal) ||
         (handle.value == kError && state().errors_at_terminal);
}

// The request is noted before anything else, so reads that fail or meet the end are counted too.
// An entry with neither bytes nor error gives one read of 0 bytes, after which later entries still
// follow.
bool read_bytes(Handle /*handle*/, char* buffer, std::uint32_t size, std::uint32_t& count) {
  FakeState& s = state();
  s.read_requests.push_back(size);
  count = 0;
  if (s.next_read >= s.reads.size()) {
    return true;
  }
  fake::Read& read = s.reads[s.next_read];
  // A failure is used up by one read, and any bytes in its entry are never handed out.
  if (read.error != 0) {
    ++s.next_read;
    s.last_error = read.error;
    s.reader_gone = false;
    return false;
  }
  // A chunk larger than the request is handed out over several reads.
  count = static_cast<std::uint32_t>(std::min<std::size_t>(size, read.bytes.size()));
  // With a chunk of 10 bytes and requests of 4, the reads give 4, 4 and 2; the entry is passed
  // only once it is empty.
  std::memcpy(buffer, read.bytes.data(), count);
  s.bytes_read.append(read.bytes, 0, count);
  read.bytes.erase(0, count);
  if (read.bytes.empty()) {
    ++s.next_read;
  }
  return true;
}

bool write_bytes(Handle handle, const char* data, std::uint32_t size, std::uint32_t& count) {
  FakeState& s = state();
  if (handle.value == kError) {
    s.errors_written.append(data, size);
    count = size;
    return true;
  }
  // The call now being made is one past those recorded. The empty entry moves that count on;
  // without it every later call would match as well. A failing_call of 0 never matches.
  if (s.write_calls.size() + 1 == s.output.failing_call) {
    count = 0;
    s.write_calls.emplace_back();
    return true;
  }
  // No call takes more than the room left, so under one script this cannot wrap below zero. With
  // capacity 10 and per_call 4, a 12-byte text goes out as 4, 4 and 2, and then nothing more is
  // taken.
  const auto room = s.output.capacity - static_cast<std::uint32_t>(s.written.size());
  count = std::min({size, s.output.per_call, room});
  if (room == 0 && size > 0 && s.output.error_when_full != 0) {
    count = 0;
    s.last_error = s.output.error_when_full;
    s.reader_gone = s.output.reader_gone;
    s.write_calls.emplace_back();
    return false;
  }
  s.write_calls.emplace_back(data, count);
  s.written.append(data, count);
  return true;
}

std::uint16_t last_error_number() { return state().last_error; }
bool reader_has_gone() { return state().reader_gone; }
// A text of its own for each number, so that a test sees whose it is.
std::string_view last_error_text() {
  // The text is kept in the state because a view is returned; it holds until the next call or
  // reset().
  FakeState& s = state();
  s.last_error_text = s.last_error == 0 ? "" : "fake error " + std::to_string(s.last_error);
  return s.last_error_text;
}
std::string_view user_line_end() { return "\n"; }
bool slash_question_asks_for_help() { return false; }
bool console_ends_input_with_ctrl_z() { return state().windows; }
bool shell_pipes_files_with_type() { return false; }
std::string_view documentation_folder() { return "/usr/share/doc/cyclemax"; }

// Throwing unwinds to the test, which can catch the status, and the call still never returns to
// its caller.
void exit_process(std::uint32_t status) { throw fake::ProcessExit{status}; }
bool interrupted() { return false; }

std::uint64_t monotonic_milliseconds() { return state().clock; }
unsigned usable_cpus() { return 1; }

// Real threads, so that a test sees the work shared as a run shares it.
namespace {
// Held outside FakeState, so reset() leaves the last count in force.
unsigned worker_count = 1;
}  // namespace
unsigned start_workers(unsigned count) {
  worker_count = std::max(count, 1U);
  return worker_count;
}
// The calling thread is worker 0, so a count of 3 starts two threads, with indexes 1 and 2. All
// are joined before the return, so `context` may live on the caller's stack. The fake's state has
// no lock, so work running at once must not use it.
void run_on_workers(Work work, void* context) {
  std::vector<std::thread> threads;
  for (unsigned index = 1; index < worker_count; ++index) {
    threads.emplace_back(work, context, index);
  }
  work(context, 0);
  for (std::thread& thread : threads) {
    thread.join();
  }
}
void end_as_interrupted() { throw fake::ProcessExit{130}; }

}  // namespace platform
}  // namespace cyclemax
