#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "platform/platform.h"

namespace cyclemax::platform {
namespace {

enum class Direction { reading, writing };

int last_errno = 0;
Direction last_direction = Direction::reading;

// A terminal hands back one empty read per end-of-file key, so asking it
// again after its end would make the user press the key once per refill.
// Its end is final here, as an end-of-input byte is on a console. Only the
// standard input is ever read, so one descriptor is all there is to keep.
int ended_device = -1;

int descriptor(Handle handle) { return static_cast<int>(handle.value); }

// The signal that interrupted the run, 0 for none. The handler only notes
// it: the run tells what it holds at its next read, then raises it again.
volatile std::sig_atomic_t interrupting = 0;

extern "C" void note_interrupt(int signal) { interrupting = signal; }

bool fail(int error, Direction direction) {
  last_errno = error;
  last_direction = direction;
  return false;
}

// A descriptor inherited in non-blocking mode must still behave like a
// blocking one: wait for it rather than report a failure.
bool wait_until_ready(int fd, short events) {
  pollfd entry{fd, events, 0};
  while (::poll(&entry, 1, -1) < 0) {
    if (errno != EINTR || (events == POLLIN && interrupting != 0)) {
      return false;
    }
  }
  return true;
}

// Carries a read or write whose call returned `done` to completion as a
// blocking descriptor would: a call cut short by a signal is made again,
// but a read cut short by an interrupt, and one that would block waits
// until the descriptor is ready. Returns what the last call returned, with
// `error` set when that is -1.
template <typename Call>
ssize_t complete(ssize_t done, int fd, short events, Call call, int& error) {
  while (done < 0) {
    error = errno;
    if (error == EINTR && events == POLLIN && interrupting != 0) {
      return -1;
    }
    if (error != EINTR) {
      if (error != EAGAIN && error != EWOULDBLOCK) {
        return -1;
      }
      if (!wait_until_ready(fd, events)) {
        error = errno;
        return -1;
      }
    }
    done = call();
  }
  return done;
}

// A write whose first call returned -1, from there on; -1 when it failed
// for good. Out of line, so that a write that goes at once costs where it
// is inlined no more than the call.
[[gnu::noinline]] ssize_t write_after_failed_call(int fd, const char* data, std::uint32_t size) {
  int error = 0;
  const ssize_t went = complete(
      -1, fd, POLLOUT, [&] { return ::write(fd, data, size); }, error);
  if (went < 0) {
    fail(error, Direction::writing);
  }
  return went;
}

}  // namespace

void prepare_process() {
  // A reader that has gone, or a file-size limit reached, must show up as a
  // failed write, not kill us. Ignoring a signal cannot fail for a valid
  // number, so the old action returned is of no use.
  (void)std::signal(SIGPIPE, SIG_IGN);
  (void)std::signal(SIGXFSZ, SIG_IGN);
  // Noted once; a second interrupt ends the run at once, as without us. A
  // signal the shell had ignored (a job in the background) stays ignored.
  struct sigaction noting {};
  noting.sa_handler = note_interrupt;
  noting.sa_flags = SA_RESETHAND;
  for (const int signal : {SIGINT, SIGTERM}) {
    // Neither call can fail for these signals.
    struct sigaction before {};
    (void)::sigaction(signal, &noting, &before);
    if (before.sa_handler == SIG_IGN) {
      (void)::sigaction(signal, &before, nullptr);
    }
  }
}

Handle standard_input() { return Handle{STDIN_FILENO}; }
Handle standard_output() { return Handle{STDOUT_FILENO}; }
Handle standard_error() { return Handle{STDERR_FILENO}; }

bool is_character_device(Handle handle) {
  struct stat status {};
  return ::fstat(descriptor(handle), &status) == 0 && S_ISCHR(status.st_mode);
}

bool read_bytes(Handle handle, char* buffer, std::uint32_t size, std::uint32_t& count) {
  count = 0;
  if (interrupting != 0) [[unlikely]] {
    return fail(EINTR, Direction::reading);
  }
  const int fd = descriptor(handle);
  if (fd == ended_device) {
    return true;
  }
  int error = 0;
  const auto call = [&] { return ::read(fd, buffer, size); };
  const ssize_t got = complete(call(), fd, POLLIN, call, error);
  if (got > 0) {
    count = static_cast<std::uint32_t>(got);
    return true;
  }
  // The device type is looked at only here, so that reads of a file or a
  // pipe cost no extra call; an empty request says nothing about the end.
  if (got == 0) {
    if (size > 0 && is_character_device(handle)) {
      ended_device = fd;
    }
    return true;
  }
  // A peer that resets the connection has simply stopped sending; on a
  // terminal the same error is a real fault.
  if (error == ECONNRESET && !is_character_device(handle)) {
    return true;
  }
  return fail(error, Direction::reading);
}

bool write_bytes(Handle handle, const char* data, std::uint32_t size, std::uint32_t& count) {
  const int fd = descriptor(handle);
  ssize_t went = ::write(fd, data, size);
  if (went < 0) {
    went = write_after_failed_call(fd, data, size);
  }
  count = went < 0 ? 0 : static_cast<std::uint32_t>(went);
  return went >= 0;
}

std::uint16_t last_error_number() {
  // The numbers match those the same faults carry on the console system, so
  // scripts see one set of exit statuses everywhere.
  switch (last_errno) {
    case EBADF:
      return 6;
    case EACCES:
    case EPERM:
    case EISDIR:
      return 5;
    case EIO:
      return last_direction == Direction::reading ? 161 : 160;
    case ENOSPC:
      return 39;
    case EPIPE:
      return 232;
    default:
      return static_cast<std::uint16_t>(last_errno);
  }
}

bool reader_has_gone() { return last_direction == Direction::writing && last_errno == EPIPE; }

std::string_view last_error_text() { return std::strerror(last_errno); }

std::string_view user_line_end() { return "\n"; }

bool slash_question_asks_for_help() { return false; }

bool console_ends_input_with_ctrl_z() { return false; }

bool shell_pipes_files_with_type() { return false; }

std::string_view documentation_folder() { return CYCLEMAX_DOC_DIR; }

bool interrupted() { return interrupting != 0; }

void end_as_interrupted() {
  const int signal = interrupting;
  // The handler went with the first signal: this one takes its default
  // action, which ends the process with the signal's status.
  (void)std::raise(signal);
  ::_exit(128 + signal);
}

void exit_process(std::uint32_t status) {
  // Only the low 8 bits of a status survive here; every number the streams
  // record fits in them.
  ::_exit(static_cast<int>(status));
}

}  // namespace cyclemax::platform
