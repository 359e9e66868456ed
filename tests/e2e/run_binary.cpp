#include "run_binary.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace cyclemax::testing {
namespace {

constexpr auto kDeadline = std::chrono::seconds(60);
constexpr rlim_t kOutputSizeLimit = 12;

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }

// A file that goes away with its last descriptor.
int scratch_file() {
  char name[] = "/tmp/cyclemax-test-XXXXXX";
  const int fd = ::mkstemp(name);
  if (fd < 0) {
    fail("mkstemp");
  }
  ::unlink(name);
  return fd;
}

int input_file(std::string_view input) {
  const int fd = scratch_file();
  if (::write(fd, input.data(), input.size()) != static_cast<ssize_t>(input.size()) ||
      ::lseek(fd, 0, SEEK_SET) != 0) {
    fail("writing the input file");
  }
  return fd;
}

// ends[0] reads, ends[1] writes.
void make_pipe(int (&ends)[2]) {
  if (::pipe(ends) != 0) {
    fail("pipe");
  }
}

void set_nonblocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Reading this end gives `input`, then fails with an I/O error, as the
// other end has closed.
int hung_up_terminal(std::string_view input) {
  int controlling = -1;
  int other = -1;
  if (::openpty(&controlling, &other, nullptr, nullptr, nullptr) != 0) {
    fail("openpty");
  }
  termios mode{};
  ::tcgetattr(other, &mode);
  mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);  // the bytes as they are
  ::tcsetattr(other, TCSANOW, &mode);
  if (::write(other, input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
    fail("writing to the terminal");
  }
  ::close(other);
  return controlling;
}

// A loopback connection that holds `input` unread when its peer resets it,
// before any program reads it.
int reset_socket(std::string_view input) {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  auto* any = reinterpret_cast<sockaddr*>(&address);  // NOLINT(*-reinterpret-cast)
  const int peer = ::socket(AF_INET, SOCK_STREAM, 0);
  if (listener < 0 || peer < 0 || ::bind(listener, any, length) != 0 ||
      ::listen(listener, 1) != 0 || ::getsockname(listener, any, &length) != 0 ||
      ::connect(peer, any, length) != 0) {
    fail("loopback connection");
  }
  const int accepted = ::accept(listener, nullptr, nullptr);
  ::close(listener);
  if (accepted < 0 ||
      ::send(peer, input.data(), input.size(), 0) != static_cast<ssize_t>(input.size())) {
    fail("sending on the loopback connection");
  }
  // A close that lingers for no time resets the connection.
  const linger abort{1, 0};
  ::setsockopt(peer, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
  ::close(peer);
  return accepted;
}

std::string file_contents(int fd) {
  std::string contents;
  char chunk[4096];
  ssize_t n = 0;
  while ((n = ::pread(fd, chunk, sizeof chunk, static_cast<off_t>(contents.size()))) > 0) {
    contents.append(chunk, static_cast<std::size_t>(n));
  }
  return contents;
}

// Takes what a polled output pipe holds; closes it at its end.
void collect(const pollfd& polled, int& fd, std::string& into) {
  if (fd < 0 || (polled.revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
    return;
  }
  char chunk[4096];
  const ssize_t n = ::read(fd, chunk, sizeof chunk);
  if (n > 0) {
    into.append(chunk, static_cast<std::size_t>(n));
  } else if (n == 0 || errno != EAGAIN) {
    ::close(fd);
    fd = -1;
  }
}

}  // namespace

void prepare_test_process() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) < 0 && ::open("/dev/null", O_RDWR) != fd) {
      fail("reopening a standard descriptor");
    }
  }
  if (::signal(SIGPIPE, SIG_IGN) == SIG_ERR) {
    fail("ignoring SIGPIPE");
  }
}

namespace {

bool variable_set(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

}  // namespace

std::vector<std::string> program_runner() {
  const char* runner = std::getenv("CYCLEMAX_RUNNER");
  if (runner != nullptr && *runner != '\0') {
    return {runner};
  }
  // The build's emulator, as its words; none in a native build.
  return {CYCLEMAX_EMULATOR};
}

std::string program_doc_dir(const char* this_build) {
  const char* chosen = std::getenv("CYCLEMAX_PROGRAM_DOC_DIR");
  return chosen != nullptr && *chosen != '\0' ? chosen : this_build;
}

bool under_wine() { return variable_set("CYCLEMAX_WINE"); }

std::vector<std::string> program_command(const std::vector<std::string>& arguments) {
  std::vector<std::string> command = program_runner();
  const char* chosen = std::getenv("CYCLEMAX_PROGRAM");
  command.emplace_back(chosen != nullptr && *chosen != '\0' ? chosen : CYCLEMAX_BINARY);
  command.insert(command.end(), arguments.begin(), arguments.end());
  return command;
}

std::vector<char*> argument_vector(std::vector<std::string>& command) {
  std::vector<char*> argv;
  argv.reserve(command.size() + 1);
  for (std::string& word : command) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);
  return argv;
}

void exec_program(char* const* argv) {
  // An ignored signal stays ignored across exec; the program must set its
  // own actions, so a test can see one it forgot.
  (void)::signal(SIGPIPE, SIG_DFL);
  (void)::signal(SIGXFSZ, SIG_DFL);
  ::execvp(argv[0], argv);
  ::_exit(127);
}

const char* source_name(Source source) {
  switch (source) {
    case Source::file:
      return "file";
    case Source::pipe:
      return "pipe";
    case Source::nonblocking_pipe:
      return "nonblocking_pipe";
    case Source::closed:
      return "closed";
    case Source::directory:
      return "directory";
    case Source::write_only:
      return "write_only";
    case Source::hung_up_terminal:
      return "hung_up_terminal";
    case Source::socket:
      return "socket";
    case Source::reset_socket:
      return "reset_socket";
    case Source::open_pipe:
      return "open_pipe";
    case Source::lone_socket:
      return "lone_socket";
    case Source::endless_zeros:
      return "endless_zeros";
    case Source::dripped_pipe:
      return "dripped_pipe";
  }
  return "?";
}

std::vector<std::vector<std::string>> stream_modes() {
  std::vector<std::vector<std::string>> modes = {{}, {"--buffered"}, {"--line-buffered"}};
  if (!under_wine()) {
    modes.push_back({"--line-buffered", "--buffered"});
  }
  return modes;
}

std::string mode_name(const std::vector<std::string>& arguments) {
  std::string name;
  for (const std::string& argument : arguments) {
    name += (name.empty() ? "" : " ") + argument;
  }
  return name.empty() ? "default" : name;
}

bool held_in_call(int pid, long number, int descriptor, std::chrono::milliseconds wait) {
  const std::string path = "/proc/" + std::to_string(pid) + "/syscall";
  const auto deadline = std::chrono::steady_clock::now() + wait;
  do {
    // "number first-argument ..." while blocked in a call, "running" when not.
    std::ifstream shown(path);
    long call = -1;
    unsigned long first = 0;
    if (shown >> call >> std::hex >> first && call == number &&
        (descriptor < 0 || first == static_cast<unsigned long>(descriptor))) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

namespace {
Outcome run_cyclemax_once(std::string_view input, Source source, Sink sink,
                          const std::vector<std::string>& arguments, ErrorSink error_sink);
}  // namespace

Outcome run_cyclemax(std::string_view input, Source source, Sink sink,
                     const std::vector<std::string>& arguments, ErrorSink error_sink) {
  Outcome outcome = run_cyclemax_once(input, source, sink, arguments, error_sink);
  // Wine's own start of a program now and then fails on a loaded machine,
  // before the program runs: that is no outcome of the program's. The load
  // passes: each try waits longer.
  for (int retry = 0; retry < 5 && under_wine() &&
                      outcome.errors.find("ShellExecuteEx failed") != std::string::npos;
       ++retry) {
    std::this_thread::sleep_for(std::chrono::seconds(1 << retry));
    outcome = run_cyclemax_once(input, source, sink, arguments, error_sink);
  }
  return outcome;
}

namespace {
Outcome run_cyclemax_once(std::string_view input, Source source, Sink sink,
                          const std::vector<std::string>& arguments, ErrorSink error_sink) {
  prepare_test_process();
  int child_in = -1;
  int feed = -1;       // our end of an input pipe
  int held_open = -1;  // the write end of an open pipe
  int left = -1;       // our copy of an open pipe's read end
  switch (source) {
    case Source::file:
      child_in = input_file(input);
      break;
    case Source::pipe:
    case Source::nonblocking_pipe:
    case Source::dripped_pipe:
    case Source::socket: {
      int ends[2];
      if (source == Source::socket) {
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) {
          fail("socketpair");
        }
      } else {
        make_pipe(ends);
      }
      child_in = ends[0];
      feed = ends[1];
      if (source == Source::nonblocking_pipe) {
        set_nonblocking(child_in);
      }
      break;
    }
    case Source::closed:
      break;
    case Source::directory:
      child_in = ::open("/tmp", O_RDONLY | O_DIRECTORY);
      break;
    case Source::write_only:
      child_in = ::open("/dev/null", O_WRONLY);
      break;
    case Source::lone_socket:
      child_in = ::socket(AF_UNIX, SOCK_STREAM, 0);
      break;
    case Source::endless_zeros:
      child_in = ::open("/dev/zero", O_RDONLY);
      break;
    case Source::hung_up_terminal:
      child_in = hung_up_terminal(input);
      break;
    case Source::reset_socket:
      child_in = reset_socket(input);
      break;
    case Source::open_pipe: {
      int ends[2];
      make_pipe(ends);
      // The input fits in the pipe, so it is all there before the start.
      if (::write(ends[1], input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
        fail("filling the open pipe");
      }
      child_in = ends[0];
      held_open = ends[1];
      left = ::dup(ends[0]);
      break;
    }
  }

  int child_out = -1;
  int drain = -1;  // our end of the output pipe
  if (sink == Sink::pipe || sink == Sink::broken_pipe || sink == Sink::nonblocking_pipe) {
    int ends[2];
    make_pipe(ends);
    child_out = ends[1];
    drain = ends[0];
    if (sink == Sink::nonblocking_pipe) {
      set_nonblocking(child_out);
    }
    if (sink == Sink::broken_pipe) {
      ::close(drain);
      drain = -1;
    }
  } else if (sink == Sink::full) {
    child_out = ::open("/dev/full", O_WRONLY);
  } else if (sink == Sink::packets) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
      fail("socketpair");
    }
    child_out = ends[1];
    drain = ends[0];
  }
  int captured = -1;  // our descriptor of an output file
  if (sink == Sink::size_limited || sink == Sink::block_size_limited) {
    captured = scratch_file();
    child_out = ::dup(captured);
  }

  int error_ends[2];
  make_pipe(error_ends);
  int errors = error_ends[0];  // our end of the standard error pipe
  // Otherwise the pipe stays unused and ends at once.
  const int child_errors = error_sink == ErrorSink::pipe     ? error_ends[1]
                           : error_sink == ErrorSink::full   ? ::open("/dev/full", O_WRONLY)
                           : error_sink == ErrorSink::output ? child_out
                                                             : -1;

  std::vector<std::string> command = program_command(arguments);
  const std::vector<char*> argv = argument_vector(command);

  // The soft limit only: a coverage build lifts it to write its counts.
  rlimit size_limit{};
  ::getrlimit(RLIMIT_FSIZE, &size_limit);
  size_limit.rlim_cur = sink == Sink::size_limited ? kOutputSizeLimit : kBlockSizeLimit;

  const pid_t pid = ::fork();
  if (pid < 0) {
    fail("fork");
  }
  if (pid == 0) {
    // Only async-signal-safe calls between fork and exec.
    if (sink == Sink::size_limited || sink == Sink::block_size_limited) {
      ::setrlimit(RLIMIT_FSIZE, &size_limit);
    }
    if (child_in >= 0) {
      ::dup2(child_in, 0);
    } else {
      ::close(0);
    }
    if (child_out >= 0) {
      ::dup2(child_out, 1);
    } else {
      ::close(1);
    }
    if (child_errors >= 0) {
      ::dup2(child_errors, 2);
    } else {
      ::close(2);
    }
    for (int fd = 3; fd < 64; ++fd) {
      ::close(fd);
    }
    exec_program(argv.data());
  }
  if (child_in >= 0) {
    ::close(child_in);
  }
  if (child_out >= 0) {
    ::close(child_out);
  }
  ::close(error_ends[1]);
  if (error_sink == ErrorSink::full) {
    ::close(child_errors);
  }

  if (source == Source::nonblocking_pipe || sink == Sink::nonblocking_pipe) {
    // Let the program meet an empty non-blocking input, or fill a
    // non-blocking output, before anything arrives or is taken.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  if (feed >= 0) {
    set_nonblocking(feed);
  }
  if (drain >= 0) {
    set_nonblocking(drain);
  }
  set_nonblocking(errors);

  Outcome outcome;
  std::size_t fed = 0;
  if (feed >= 0 && input.empty()) {
    ::close(feed);
    feed = -1;
  }
  const auto deadline = std::chrono::steady_clock::now() + kDeadline;
  int status = 0;
  bool exited = false;
  while (feed >= 0 || drain >= 0 || errors >= 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      fail("the program did not finish");
    }
    pollfd fds[3] = {{feed, POLLOUT, 0}, {drain, POLLIN, 0}, {errors, POLLIN, 0}};
    if (::poll(fds, 3, 100) < 0) {
      continue;
    }
    if (feed >= 0 && (fds[0].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
      std::size_t part = input.size() - fed;
      if (source == Source::dripped_pipe) {
        // Pieces of 1 to 13 bytes, so that reads end anywhere: in a token,
        // between a CR and its LF; past the first 4 KiB, pieces of up to
        // 4 KiB, so that a big input still goes in a moment.
        part = std::min(part, 1 + fed % (fed < 4096 ? 13 : 4093));
        std::this_thread::sleep_for(std::chrono::microseconds(50));
      }
      const ssize_t n = ::write(feed, input.data() + fed, part);
      if (n > 0) {
        fed += static_cast<std::size_t>(n);
      }
      if (n < 0 && errno != EAGAIN) {
        fed = input.size();  // the program stopped reading
      }
      if (fed == input.size()) {
        ::close(feed);
        feed = -1;
      }
    }
    const std::size_t had = outcome.output.size();
    collect(fds[1], drain, outcome.output);
    if (sink == Sink::packets && outcome.output.size() > had) {
      // One read takes one packet, which is one write.
      outcome.writes.push_back(outcome.output.substr(had));
    }
    collect(fds[2], errors, outcome.errors);
    // A server the program started may keep standard error open long after
    // the program has ended (Wine's does); by then all it wrote is there.
    if (feed < 0 && drain < 0 && errors >= 0 && !exited &&
        ::waitpid(pid, &status, WNOHANG) == pid) {
      exited = true;
      pollfd rest{errors, POLLIN, 0};
      while (errors >= 0 && ::poll(&rest, 1, 0) > 0) {
        collect(rest, errors, outcome.errors);
      }
      if (errors >= 0) {
        ::close(errors);
        errors = -1;
      }
    }
  }

  while (!exited) {
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      break;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      fail("the program did not finish");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (WIFEXITED(status)) {
    outcome.exit_status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    outcome.signal = WTERMSIG(status);
  }
  if (captured >= 0) {
    outcome.output = file_contents(captured);
    ::close(captured);
  }
  if (left >= 0) {
    // Only now: the flag is shared with the program's descriptor.
    set_nonblocking(left);
    char chunk[4096];
    ssize_t n = 0;
    while ((n = ::read(left, chunk, sizeof chunk)) > 0) {
      outcome.unread.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(left);
    ::close(held_open);
  }
  return outcome;
}

}  // namespace

}  // namespace cyclemax::testing
