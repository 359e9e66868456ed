#include <windows.h>

#include <algorithm>
#include <cstdint>

#include "platform/platform.h"

namespace cyclemax::platform {
namespace {

DWORD last_error = 0;
bool last_failure_was_write = false;

HANDLE native(Handle handle) { return reinterpret_cast<HANDLE>(handle.value); }

// Set by the console's handler thread on Ctrl-C or Ctrl-Break: the run tells
// what it holds at its next read, then ends as the key would have ended it.
volatile LONG interrupting = 0;
// The thread that runs the program, whose read the handler cuts short.
HANDLE main_thread = nullptr;

// The process ends as the key would end it, with the status the system
// gives that; Windows defines it beside its other statuses.
constexpr DWORD kControlCExit = 0xC000013A;
// How long the handler gives the run to tell what it holds.
constexpr DWORD kTellingTime = 5000;

BOOL WINAPI note_interrupt(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) {
    return FALSE;
  }
  if (InterlockedExchange(&interrupting, 1) == 0) {
    if (main_thread != nullptr) {
      CancelSynchronousIo(main_thread);
    }
    // The run ends the process itself; past this, the system's own way
    // does, as a second key does at once.
    Sleep(kTellingTime);
  }
  return FALSE;
}

bool fail(DWORD error, bool writing) {
  last_error = error;
  last_failure_was_write = writing;
  return false;
}

}  // namespace

// A reader that goes away already shows up as a failed write here.
void prepare_process() {
  (void)DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &main_thread,
                        0, FALSE, DUPLICATE_SAME_ACCESS);
  (void)SetConsoleCtrlHandler(note_interrupt, TRUE);
}

Handle standard_input() {
  return Handle{reinterpret_cast<std::uintptr_t>(GetStdHandle(STD_INPUT_HANDLE))};
}
Handle standard_output() {
  return Handle{reinterpret_cast<std::uintptr_t>(GetStdHandle(STD_OUTPUT_HANDLE))};
}
Handle standard_error() {
  return Handle{reinterpret_cast<std::uintptr_t>(GetStdHandle(STD_ERROR_HANDLE))};
}

bool is_character_device(Handle handle) { return GetFileType(native(handle)) == FILE_TYPE_CHAR; }

bool read_bytes(Handle handle, char* buffer, std::uint32_t size, std::uint32_t& count) {
  DWORD got = 0;
  count = 0;
  if (interrupting != 0) {
    return fail(ERROR_OPERATION_ABORTED, false);
  }
  const BOOL read = ReadFile(native(handle), buffer, size, &got, nullptr);
  // A read the interrupt cut short, or one that returned as the key came.
  if (interrupting != 0) {
    return fail(ERROR_OPERATION_ABORTED, false);
  }
  if (read != FALSE) {
    count = got;
    return true;
  }
  // Taken at once: the file type query below may overwrite it.
  const DWORD error = GetLastError();
  // A pipe whose writer has closed it: the input has ended. On the console
  // the same error is a real fault.
  if (error == ERROR_BROKEN_PIPE && !is_character_device(handle)) {
    return true;
  }
  return fail(error, false);
}

bool write_bytes(Handle handle, const char* data, std::uint32_t size, std::uint32_t& count) {
  DWORD went = 0;
  count = 0;
  if (WriteFile(native(handle), data, size, &went, nullptr) != FALSE) {
    count = went;
    return true;
  }
  return fail(GetLastError(), true);
}

std::uint16_t last_error_number() {
  // The numbers of the failures the streams meet, as scripts know them.
  if (last_error >= 19 && last_error <= 31) {
    return static_cast<std::uint16_t>(last_error + 131);
  }
  if (last_error == 32) {
    return 5;
  }
  return static_cast<std::uint16_t>(last_error);
}

// A pipe being closed by its reader, already closed, or with no process at
// its other end (how Wine tells an anonymous pipe whose reader has gone).
bool reader_has_gone() {
  return last_failure_was_write &&
         (last_error == ERROR_NO_DATA || last_error == ERROR_BROKEN_PIPE ||
          last_error == ERROR_PIPE_NOT_CONNECTED);
}

std::string_view last_error_text() {
  static char text[256];
  // A call can fail without a number, and then has no words either.
  if (last_error == 0) {
    return {};
  }
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                last_error, 0, text, sizeof text, nullptr);
  // The system's text is a sentence ended by a full stop and a line end; it
  // goes inside a message of ours, so both are dropped.
  while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n' ||
                        text[length - 1] == '.' || text[length - 1] == ' ')) {
    --length;
  }
  return {text, length};
}

std::string_view user_line_end() { return "\r\n"; }

bool slash_question_asks_for_help() { return true; }

bool console_ends_input_with_ctrl_z() { return true; }

bool shell_pipes_files_with_type() { return true; }

// The zip unpacks them beside the program.
std::string_view documentation_folder() { return {}; }

void exit_process(std::uint32_t status) { ExitProcess(status); }

bool interrupted() { return interrupting != 0; }

void end_as_interrupted() { ExitProcess(kControlCExit); }

std::uint64_t monotonic_milliseconds() { return GetTickCount64(); }

namespace {

constexpr unsigned kMostCpus = 1024;

}  // namespace

// The process's affinity counts the CPUs of its group; a job's rate limit
// is not read.
unsigned usable_cpus() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  unsigned cpus = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) != FALSE) {
    for (; process != 0; process &= process - 1) {
      ++cpus;
    }
  }
  return std::clamp(cpus, 1U, kMostCpus);
}

namespace {

// The workers wait on a round number: each new round is a work for all.
struct Workers {
  SRWLOCK lock = SRWLOCK_INIT;
  CONDITION_VARIABLE round_begun = CONDITION_VARIABLE_INIT;
  CONDITION_VARIABLE round_ended = CONDITION_VARIABLE_INIT;
  unsigned started = 0;
  unsigned busy = 0;
  std::uint64_t round = 0;
  Work work = nullptr;
  void* context = nullptr;
};
Workers workers;

// Enough for the engine's paths, which keep little on the stack.
constexpr SIZE_T kWorkerStack = SIZE_T{256} << 10U;

// What a thread starts with, where its start can point to it: its index,
// and the round that stood when it was made, after which it runs each one
// begun. Taken when the thread first runs instead, it would miss a round
// begun before then, and the caller would wait for it forever.
struct Start {
  unsigned index;
  std::uint64_t round;
};
Start starts[kMostCpus];

DWORD WINAPI run_worker(LPVOID argument) {
  const Start start = *static_cast<const Start*>(argument);
  const unsigned index = start.index;
  std::uint64_t seen = start.round;
  AcquireSRWLockExclusive(&workers.lock);
  for (;;) {
    while (workers.round == seen) {
      (void)SleepConditionVariableSRW(&workers.round_begun, &workers.lock, INFINITE, 0);
    }
    seen = workers.round;
    const Work work = workers.work;
    void* const context = workers.context;
    ReleaseSRWLockExclusive(&workers.lock);
    work(context, index);
    AcquireSRWLockExclusive(&workers.lock);
    if (--workers.busy == 0) {
      WakeConditionVariable(&workers.round_ended);
    }
  }
}

}  // namespace

// The console's handler runs on a thread of its own and cuts the caller's
// read short, so the workers need no mask.
unsigned start_workers(unsigned count) {
  while (workers.started + 1 < std::min(count, kMostCpus)) {
    Start& start = starts[workers.started + 1];
    start = Start{workers.started + 1, workers.round};
    const HANDLE thread = CreateThread(nullptr, kWorkerStack, run_worker, &start,
                                       STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (thread == nullptr) {
      break;
    }
    (void)CloseHandle(thread);
    ++workers.started;
  }
  return workers.started + 1;
}

void run_on_workers(Work work, void* context) {
  AcquireSRWLockExclusive(&workers.lock);
  workers.work = work;
  workers.context = context;
  workers.busy = workers.started;
  ++workers.round;
  WakeAllConditionVariable(&workers.round_begun);
  ReleaseSRWLockExclusive(&workers.lock);
  work(context, 0);
  AcquireSRWLockExclusive(&workers.lock);
  while (workers.busy > 0) {
    (void)SleepConditionVariableSRW(&workers.round_ended, &workers.lock, INFINITE, 0);
  }
  ReleaseSRWLockExclusive(&workers.lock);
}

}  // namespace cyclemax::platform
