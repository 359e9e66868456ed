#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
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
// The wide engine's threads ask for it too.
std::atomic<int> interrupting = 0;
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");

extern "C" void note_interrupt(int signal) {
  interrupting.store(signal, std::memory_order_relaxed);
}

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

bool interrupted() { return interrupting.load(std::memory_order_relaxed) != 0; }

void end_as_interrupted() {
  const int signal = interrupting.load();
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

std::uint64_t monotonic_milliseconds() {
  timespec now{};
  // The monotonic clock is always there.
  (void)::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000 +
         static_cast<std::uint64_t>(now.tv_nsec) / 1000000;
}

namespace {

constexpr unsigned kMostCpus = 1024;

// The decimal number in `text` from `at` on, 0 for none; `at` is left past
// the byte after it, which parts it from the next.
std::uint64_t number_in(std::string_view text, std::size_t& at) {
  std::uint64_t value = 0;
  for (; at < text.size() && static_cast<unsigned char>(text[at] - '0') < 10; ++at) {
    value = std::min<std::uint64_t>(value * 10 + static_cast<unsigned>(text[at] - '0'), 1U << 30U);
  }
  ++at;
  return value;
}

// Room for a file of the control groups; for a group's folder, which holds
// a path from one; and for a file's path in that folder.
constexpr std::size_t kRoom = 1024;
constexpr std::size_t kFolderRoom = kRoom + 32;
constexpr std::size_t kPathRoom = kFolderRoom + 32;

// A file's first bytes; empty where it cannot be read.
std::string_view read_small_file(const char* path, char (&room)[kRoom]) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return {};
  }
  const ssize_t got = ::read(fd, room, sizeof room);
  (void)::close(fd);
  return {room, got > 0 ? static_cast<std::size_t>(got) : 0};
}

// The CPUs that QUOTA of each PERIOD amounts to, rounded up; 0 for none.
unsigned cpus_of(std::uint64_t quota, std::uint64_t period) {
  if (quota == 0 || period == 0) {
    return 0;
  }
  return static_cast<unsigned>(std::min<std::uint64_t>((quota + period - 1) / period, kMostCpus));
}

// The CPUs the quota in the control group at `folder` amounts to, 0 for
// none: "QUOTA PERIOD" in one file, or a quota and a period in two, as the
// older layout has them. No quota reads as a number of 0: "max PERIOD",
// a quota of -1, or a file that is not there.
unsigned quota_in(const char* folder, bool older) {
  char path[kPathRoom];
  char room[kRoom];
  std::size_t at = 0;
  (void)std::snprintf(path, sizeof path, older ? "%s/cpu.cfs_quota_us" : "%s/cpu.max", folder);
  std::string_view text = read_small_file(path, room);
  const std::uint64_t quota = number_in(text, at);
  if (older) {
    (void)std::snprintf(path, sizeof path, "%s/cpu.cfs_period_us", folder);
    text = read_small_file(path, room);
    at = 0;
  }
  return cpus_of(quota, number_in(text, at));
}

// Whether a list of controllers, "cpu,cpuacct" say, holds the CPU's.
bool names_cpu(std::string_view controllers) {
  while (!controllers.empty()) {
    const std::string_view name = controllers.substr(0, controllers.find(','));
    if (name == "cpu") {
      return true;
    }
    controllers.remove_prefix(std::min(controllers.size(), name.size() + 1));
  }
  return false;
}

// The least quota of the process's control group and those above it, as
// CPUs, or the most there may be for none; from the group named for it in
// /proc/self/cgroup: "0::PATH" where the groups have one tree,
// "N:cpu,cpuacct:PATH" (among others) where each controller has its own.
unsigned cpus_of_quota() {
  char room[kRoom];
  std::string_view lines = read_small_file("/proc/self/cgroup", room);
  unsigned least = kMostCpus;
  while (!lines.empty()) {
    const std::string_view line = lines.substr(0, lines.find('\n'));
    lines.remove_prefix(std::min(lines.size(), line.size() + 1));
    const std::size_t first = line.find(':');
    const std::size_t second = line.find(':', first + 1);
    if (first == std::string_view::npos || second == std::string_view::npos) {
      continue;
    }
    const std::string_view controllers = line.substr(first + 1, second - first - 1);
    const bool older = !controllers.empty();
    if (older && !names_cpu(controllers)) {
      continue;
    }
    // The group's folder, then each above it up to the tree's root. The
    // line came from a read of kRoom bytes: the folder has room for it.
    char folder[kFolderRoom];
    std::size_t length = static_cast<std::size_t>(
        std::snprintf(folder, sizeof folder, "/sys/fs/cgroup%s%.*s%.*s", older ? "/" : "",
                      older ? static_cast<int>(controllers.size()) : 0, controllers.data(),
                      static_cast<int>(line.size() - second - 1), line.data() + second + 1));
    const std::size_t root = 14 + (older ? controllers.size() + 1 : 0);
    // Each folder begins with the tree's root, whose slash ends the walk.
    for (;;) {
      const unsigned cpus = quota_in(folder, older);
      if (cpus > 0) {
        least = std::min(least, cpus);
      }
      length = std::string_view(folder, length).rfind('/');
      if (length < root) {
        break;
      }
      folder[length] = '\0';
    }
  }
  return least;
}

}  // namespace

unsigned usable_cpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  long cpus = ::sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
  // More CPUs than the set holds: each of the many is counted online.
  if (cpus <= 0) {
    cpus = ::sysconf(_SC_NPROCESSORS_ONLN);
  }
  return std::min(static_cast<unsigned>(std::clamp<long>(cpus, 1, kMostCpus)), cpus_of_quota());
}

namespace {

// The workers wait on a round number: each new round is a work for all.
struct Workers {
  pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
  pthread_cond_t round_begun = PTHREAD_COND_INITIALIZER;
  pthread_cond_t round_ended = PTHREAD_COND_INITIALIZER;
  unsigned started = 0;
  unsigned busy = 0;
  std::uint64_t round = 0;
  Work work = nullptr;
  void* context = nullptr;
};
Workers workers;

// Enough for the engine's paths, which keep little on the stack.
constexpr std::size_t kWorkerStack = std::size_t{256} << 10U;

// What a thread starts with, where its start can point to it: its index,
// and the round that stood when it was made, after which it runs each one
// begun. Taken when the thread first runs instead, it would miss a round
// begun before then, and the caller would wait for it forever.
struct Start {
  unsigned index;
  std::uint64_t round;
};
Start starts[kMostCpus];

extern "C" void* run_worker(void* argument) {
  const Start start = *static_cast<const Start*>(argument);
  const unsigned index = start.index;
  std::uint64_t seen = start.round;
  (void)::pthread_mutex_lock(&workers.lock);
  for (;;) {
    while (workers.round == seen) {
      (void)::pthread_cond_wait(&workers.round_begun, &workers.lock);
    }
    seen = workers.round;
    const Work work = workers.work;
    void* const context = workers.context;
    (void)::pthread_mutex_unlock(&workers.lock);
    work(context, index);
    (void)::pthread_mutex_lock(&workers.lock);
    if (--workers.busy == 0) {
      (void)::pthread_cond_signal(&workers.round_ended);
    }
  }
}

}  // namespace

unsigned start_workers(unsigned count) {
  // The threads inherit a mask that holds off the interrupt, so that it
  // lands on the caller and cuts its read short.
  sigset_t all;
  sigset_t before;
  (void)::sigfillset(&all);
  (void)::pthread_sigmask(SIG_SETMASK, &all, &before);
  pthread_attr_t attributes;
  (void)::pthread_attr_init(&attributes);
  (void)::pthread_attr_setstacksize(&attributes, kWorkerStack);
  (void)::pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  while (workers.started + 1 < std::min(count, kMostCpus)) {
    pthread_t thread{};
    Start& start = starts[workers.started + 1];
    start = Start{workers.started + 1, workers.round};
    if (::pthread_create(&thread, &attributes, run_worker, &start) != 0) {
      break;
    }
    ++workers.started;
  }
  (void)::pthread_attr_destroy(&attributes);
  (void)::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return workers.started + 1;
}

void run_on_workers(Work work, void* context) {
  (void)::pthread_mutex_lock(&workers.lock);
  workers.work = work;
  workers.context = context;
  workers.busy = workers.started;
  ++workers.round;
  (void)::pthread_cond_broadcast(&workers.round_begun);
  (void)::pthread_mutex_unlock(&workers.lock);
  work(context, 0);
  (void)::pthread_mutex_lock(&workers.lock);
  while (workers.busy > 0) {
    (void)::pthread_cond_wait(&workers.round_ended, &workers.lock);
  }
  (void)::pthread_mutex_unlock(&workers.lock);
}

}  // namespace cyclemax::platform
