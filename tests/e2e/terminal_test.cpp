// The program on a terminal: each typed line is answered while the input is
// still open, and the end of input needs one key.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <regex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "run_binary.h"
#include "warned_cases.h"

namespace cyclemax::testing {
namespace {

constexpr auto kDeadline = std::chrono::seconds(30);

// A console emulation wraps output in control sequences (ESC '[', then
// parameters, then one final byte); they are not the program's bytes.
std::string without_control_sequences(const std::string& shown) {
  std::string text;
  for (std::size_t at = 0; at < shown.size(); ++at) {
    if (shown[at] != '\x1B' || at + 1 >= shown.size() || shown[at + 1] != '[') {
      text += shown[at];
      continue;
    }
    at += 2;
    while (at < shown.size() && (shown[at] < 0x40 || shown[at] > 0x7E)) {
      ++at;
    }
  }
  return text;
}

// The program under test on the controlling end of a new terminal. Line
// editing stays on; the terminal neither echoes nor rewrites output, so what
// is read back is the program's own, and Ctrl-Z is a byte, not a signal.
class ProgramOnTerminal {
 public:
  ProgramOnTerminal() = default;
  ProgramOnTerminal(const ProgramOnTerminal&) = delete;
  ProgramOnTerminal& operator=(const ProgramOnTerminal&) = delete;

  ~ProgramOnTerminal() {
    if (pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) {
      ::close(master_);
    }
    if (slave_ >= 0) {
      ::close(slave_);
    }
  }

  // Standard error stays the tests' own unless `errors_too`. With
  // `interrupt_key`, the terminal is the program's controlling one and
  // Ctrl-C there interrupts it, as at a shell's prompt.
  ::testing::AssertionResult start(const std::vector<std::string>& arguments = {},
                                   bool errors_too = false, bool interrupt_key = false) {
    prepare_test_process();
    int slave = -1;
    if (::openpty(&master_, &slave, nullptr, nullptr, nullptr) != 0) {
      return ::testing::AssertionFailure() << "openpty";
    }
    if (::tcgetattr(slave, &mode_) != 0) {
      ::close(slave);
      return ::testing::AssertionFailure() << "tcgetattr";
    }
    mode_.c_lflag &= ~static_cast<tcflag_t>(interrupt_key ? ECHO : ECHO | ISIG);
    mode_.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    if (::tcsetattr(slave, TCSANOW, &mode_) != 0) {
      ::close(slave);
      return ::testing::AssertionFailure() << "tcsetattr";
    }
    std::vector<std::string> command = program_command(arguments);
    const std::vector<char*> argv = argument_vector(command);
    pid_ = ::fork();
    if (pid_ == 0) {
      if (interrupt_key) {
        ::setsid();
        ::ioctl(slave, TIOCSCTTY, 0);
      }
      ::dup2(slave, 0);
      ::dup2(slave, 1);
      if (errors_too) {
        ::dup2(slave, 2);
      }
      ::close(master_);
      ::close(slave);
      exec_program(argv.data());
    }
    slave_ = slave;
    if (pid_ < 0) {
      return ::testing::AssertionFailure() << "fork";
    }
    if (under_wine()) {
      wait_for_console();
    }
    return ::testing::AssertionSuccess();
  }

  // Keys as typed; a line is ended by Enter, which a terminal sends as CR.
  void type(std::string_view keys) const {
    ASSERT_EQ(::write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  [[nodiscard]] char end_of_file_key() const { return static_cast<char>(mode_.c_cc[VEOF]); }

  // Everything the terminal shows until `wanted` appears, or until the
  // deadline passes (then the test fails on the text seen so far).
  [[nodiscard]] std::string read_until(const std::string& wanted,
                                       std::chrono::seconds wait = kDeadline) const {
    return without_control_sequences(read_while(
        [&](const std::string& seen) {
          return without_control_sequences(seen).find(wanted) == std::string::npos;
        },
        wait));
  }

  // Everything the terminal shows until the program has ended, or until
  // the deadline passes: a wrong line fails at once, not at the deadline.
  [[nodiscard]] std::string read_until_exit() const {
    return without_control_sequences(
               read_while([&](const std::string& /*seen*/) { return running(); }, kDeadline)) +
           read_left();
  }

  // What the terminal has shown since the last read, once the program has
  // ended: whatever comes within a tenth of a second of asking.
  [[nodiscard]] std::string read_left() const {
    std::string seen;
    pollfd entry{master_, POLLIN, 0};
    char chunk[256];
    while (::poll(&entry, 1, 100) > 0) {
      const ssize_t n = ::read(master_, chunk, sizeof chunk);
      if (n <= 0) {
        break;
      }
      seen.append(chunk, static_cast<std::size_t>(n));
    }
    return without_control_sequences(seen);
  }

  // The typed input still waiting on the terminal, once the program has
  // ended: the tests keep the program's end open to look.
  [[nodiscard]] std::string unread_input() const {
    ::fcntl(slave_, F_SETFL, ::fcntl(slave_, F_GETFL) | O_NONBLOCK);
    std::string left;
    char chunk[256];
    ssize_t n = 0;
    while ((n = ::read(slave_, chunk, sizeof chunk)) > 0) {
      left.append(chunk, static_cast<std::size_t>(n));
    }
    return left;
  }

  // Asked without reaping the program, so that its status stays to be
  // waited for.
  [[nodiscard]] bool running() const {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0;
  }

  // The exit status, or -1 when the program was killed by a signal or had
  // to be killed at the deadline.
  int wait_for_exit() {
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    int status = 0;
    pid_t done = 0;
    while ((done = ::waitpid(pid_, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (done != pid_) {
      return -1;
    }
    pid_ = -1;
    signal_ = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // The signal that ended the program, once it has ended; 0 for none.
  [[nodiscard]] int ending_signal() const { return signal_; }

 private:
  // What the terminal shows while `more` holds of it, or until `wait` has
  // passed.
  template <typename More>
  [[nodiscard]] std::string read_while(More more, std::chrono::seconds wait) const {
    std::string seen;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (more(seen) && std::chrono::steady_clock::now() < deadline) {
      pollfd entry{master_, POLLIN, 0};
      if (::poll(&entry, 1, 20) <= 0) {
        continue;
      }
      char chunk[256];
      const ssize_t n = ::read(master_, chunk, sizeof chunk);
      if (n <= 0) {
        break;
      }
      seen.append(chunk, static_cast<std::size_t>(n));
    }
    return seen;
  }

  // A console emulation sets the terminal's modes when it starts; keys typed
  // before that would be read under the modes set here.
  void wait_for_console() const {
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    termios now{};
    while (::tcgetattr(master_, &now) == 0 && now.c_lflag == mode_.c_lflag &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  int signal_ = 0;
  termios mode_{};
};

// The answer ends what the terminal shows; before it, a console emulation
// may echo the typed line in a form of its own.
void expect_answer(const std::string& shown, const std::string& answer) {
  if (under_wine()) {
    EXPECT_TRUE(shown.ends_with(answer)) << shown;
  } else {
    EXPECT_EQ(shown, answer);
  }
}

TEST(Terminal, TypedLineIsAnsweredAtOnce) {
  ProgramOnTerminal program;
  ASSERT_TRUE(program.start());

  program.type("1 10\r");
  expect_answer(program.read_until("1 10 20\r\n"), "1 10 20\r\n");
  ASSERT_TRUE(program.running()) << "the program ended while input was open";

  program.type("22 22\r");
  expect_answer(program.read_until("22 22 16\r\n"), "22 22 16\r\n");

  program.type("\x1A\r");
  EXPECT_EQ(program.wait_for_exit(), 0);
}

// A bad number typed on the second line: the report, then the line that
// says where, both on the terminal. A typed Enter reaches the program as LF.
// Not run under Wine, whose console emulation has standard error apart.
TEST(Terminal, BadNumberIsPlaced) {
  ProgramOnTerminal program;
  ASSERT_TRUE(program.start({}, true));
  program.type("1 10\r");
  EXPECT_EQ(program.read_until("1 10 20\r\n"), "1 10 20\r\n");
  program.type(" 5\t$G\r");
  const std::string diagnostic = "cyclemax: standard input:2:4: '$G' is not a number\n";
  EXPECT_EQ(program.read_until(diagnostic),
            "Runtime error 106 at 0x00401020\r\n  0x00401020\r\n  0x00401100\r\n\r\n" + diagnostic);
  EXPECT_EQ(program.wait_for_exit(), 106);
}

// A stop tells the warning its own statement noted, right after the report
// and before why the run stopped: only an interrupt begins a line of its
// own first.
TEST(Terminal, StopTellsItsStatementsWarningAfterTheReport) {
  ProgramOnTerminal program;
  ASSERT_TRUE(program.start({}, true));
  program.type("100000 $G\r");
  const std::string diagnostic = "cyclemax: standard input:1:8: '$G' is not a number\n";
  EXPECT_EQ(program.read_until(diagnostic),
            "Runtime error 106 at 0x00401020\r\n  0x00401020\r\n  0x00401100\r\n\r\n"
            "cyclemax: stdin:1:1: warning: '100000' is -31072 in 16 bits\n"
            "cyclemax: note: --wide takes numbers up to 64 bits\n" +
                diagnostic);
  EXPECT_EQ(program.wait_for_exit(), 106);
}

// The first warning of each kind shows on the terminal beside its answer,
// before it, while the input is still open; a later one of a kind is only
// counted, and the counts come when the input ends. Not run under Wine,
// whose console emulation has standard error apart.
TEST(Terminal, FirstWarningShowsBesideItsAnswer) {
  ProgramOnTerminal program;
  ASSERT_TRUE(program.start({}, true));
  const std::string in = "cyclemax: stdin:";
  program.type("1 100000\r");
  const std::string first = in +
                            "1:3: warning: '100000' is -31072 in 16 bits\n"
                            "cyclemax: note: --wide takes numbers up to 64 bits\n1 -31072 1\r\n";
  EXPECT_EQ(program.read_until(first), first);
  ASSERT_TRUE(program.running()) << "the program ended while input was open";
  program.type("2 70000\r");
  EXPECT_EQ(program.read_until("2 4464 238\r\n"), "2 4464 238\r\n");
  program.type("1 10 junk\r");
  const std::string dropped = in + "3:6: warning: 'junk' dropped past the pair\n1 10 20\r\n";
  EXPECT_EQ(program.read_until(dropped), dropped);
  program.type(std::string(1, program.end_of_file_key()));
  const std::string counts = "cyclemax: warning: 1 more number was held in 16 bits, at line 2\n";
  EXPECT_EQ(program.read_until(counts), counts);
  EXPECT_EQ(program.wait_for_exit(), 0);
}

// The table of warned inputs typed on a terminal, a line at a time: the
// same answers, status and lines on standard error. The terminal shows both
// streams as they come; answers end with CR LF, the other lines with LF
// alone, which tells them apart. Rows a terminal cannot take as typed (a
// CR, control bytes, very many lines) and stops are left out.
TEST(Terminal, WarnedInputsTypedGiveTheSameLines) {
  int typed = 0;
  for (const warned::WarnedCase& c : warned::warned_cases()) {
    if (c.status != 0 || c.input.size() > 2000 ||
        c.input.find_first_of("\r\x01\x7F") != std::string::npos) {
      continue;
    }
    ++typed;
    ProgramOnTerminal program;
    ASSERT_TRUE(program.start({}, true));
    std::string keys = c.input;
    for (char& key : keys) {
      key = key == '\n' ? '\r' : key;
    }
    program.type(keys);
    // A last line without Enter takes the key twice: once to hand it over.
    program.type(std::string(keys.ends_with('\r') ? 1 : 2, program.end_of_file_key()));
    // The input has ended: all the program shows comes before it ends.
    const std::string shown = program.read_until_exit();
    std::string output;
    std::string errors;
    for (std::size_t at = 0; at < shown.size();) {
      const std::size_t end = shown.find('\n', at);
      const std::string line = shown.substr(at, end == std::string::npos ? end : end + 1 - at);
      (line.ends_with("\r\n") ? output : errors) += line;
      at = end == std::string::npos ? shown.size() : end + 1;
    }
    EXPECT_EQ(output, c.output) << c.name;
    EXPECT_EQ(errors, c.errors) << c.name;
    EXPECT_EQ(program.wait_for_exit(), 0) << c.name;
  }
  EXPECT_GE(typed, 6);
}

// Not run under Wine: its console has no end-of-file key and passes the
// key on as a byte; there the input ends at the 0x1A line of the test above.
TEST(Terminal, OneEndOfFileKeyEndsTheInput) {
  ProgramOnTerminal program;
  ASSERT_TRUE(program.start());

  // The second number meets the end; the line is then skipped and the end
  // test made without another key.
  program.type("7\r");
  program.type(std::string(1, program.end_of_file_key()));
  EXPECT_EQ(program.read_until("7 0 17\r\n"), "7 0 17\r\n");
  EXPECT_EQ(program.wait_for_exit(), 0);
}

// On a terminal every way of reading and writing gives the default's
// bytes and status; --buffered holds the answers until the input ends.
// Not run under Wine: its console has no end-of-file key.
TEST(Terminal, StreamModesGiveTheDefaultsBytes) {
  const std::string typed[] = {"1 10\r", "  22\t22\r", "$A &1 junk\r", "7\r"};
  const std::string answers = "1 10 20\r\n22 22 16\r\n10 1 20\r\n7 0 17\r\n";
  for (const std::vector<std::string>& mode : stream_modes()) {
    SCOPED_TRACE(mode_name(mode));
    ProgramOnTerminal program;
    ASSERT_TRUE(program.start(mode));
    for (const std::string& line : typed) {
      program.type(line);
    }
    // The second number of the last line meets the end.
    program.type(std::string(1, program.end_of_file_key()));
    EXPECT_EQ(program.read_until(answers), answers);
    EXPECT_EQ(program.wait_for_exit(), 0);
  }
  // A bad number: the same report and line, after the answers before it.
  for (const std::vector<std::string>& mode : stream_modes()) {
    SCOPED_TRACE(mode_name(mode));
    ProgramOnTerminal program;
    ASSERT_TRUE(program.start(mode, true));
    program.type("1 10\r 5\t$G\r");
    const std::string diagnostic = "cyclemax: standard input:2:4: '$G' is not a number\n";
    EXPECT_EQ(program.read_until(diagnostic),
              "1 10 20\r\nRuntime error 106 at 0x00401020\r\n  0x00401020\r\n  0x00401100\r\n\r\n" +
                  diagnostic);
    EXPECT_EQ(program.wait_for_exit(), 106);
  }
}

// A lone --help or --version ends at once, though a terminal is there to
// read, and leaves a typed line on it. Not run under Wine, whose console
// emulation is the program's terminal there.
TEST(Terminal, HelpAndVersionEndWithoutReading) {
  const std::pair<std::string, std::string> cases[] = {
      {"--help", "README.md beside the program.\n"},
      {"--version", "License: MIT.\n"},
  };
  for (const auto& [option, last_line] : cases) {
    ProgramOnTerminal program;
    ASSERT_TRUE(program.start({option}));
    program.type("1 10\r");
    const std::string shown = program.read_until(last_line);
    EXPECT_TRUE(shown.ends_with(last_line)) << option << ": " << shown;
    EXPECT_EQ(shown.find("1 10 20"), std::string::npos) << option;
    EXPECT_EQ(program.wait_for_exit(), 0) << option;
    EXPECT_EQ(program.unread_input(), "1 10\n") << option;
  }
}

// A file named at a terminal was plainly meant to be read: the note says
// how, and the run ends with status 2 instead of waiting for the keyboard.
// An option refused ends so too. Neither reads a typed line.
TEST(Terminal, FileNamedOrOptionRefusedEndsWithoutReading) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"pairs.txt"},
       "cyclemax: 'pairs.txt' is not read: pairs come from standard input (cyclemax < "
       "pairs.txt)\n"},
      {{"--bufferd"}, "Try 'cyclemax --help' for more information.\n"},
  };
  for (const auto& [arguments, last_line] : cases) {
    ProgramOnTerminal program;
    ASSERT_TRUE(program.start(arguments, true));
    program.type("1 10\r");
    const std::string shown = program.read_until(last_line);
    EXPECT_TRUE(shown.ends_with(last_line)) << arguments[0] << ": " << shown;
    EXPECT_EQ(shown.find("1 10 20"), std::string::npos) << arguments[0];
    EXPECT_EQ(program.wait_for_exit(), 2) << arguments[0];
    EXPECT_EQ(program.unread_input(), "1 10\n") << arguments[0];
  }
}

// Ctrl-C after warnings, in each mode: the answers held go out, then the
// counts so far, each on a line of its own, and the program ends by the
// interrupt. Not run under Wine, which gives no signal's status.
TEST(Terminal, InterruptKeyTellsTheCountsThenEndsTheRun) {
  for (const std::vector<std::string>& mode : stream_modes()) {
    ProgramOnTerminal program;
    ASSERT_TRUE(program.start(mode, true, true));
    program.type("1 100000\r");
    program.type("1 100000\r");
    // Under --buffered the answers are held until the interrupt.
    const bool held = mode == std::vector<std::string>{"--buffered"};
    if (!held) {
      const std::string answers = "1 -31072 1\r\n1 -31072 1\r\n";
      ASSERT_TRUE(program.read_until(answers).ends_with(answers)) << mode_name(mode);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    program.type("\x03");
    const std::string counts = "cyclemax: warning: 1 more number was held in 16 bits, at line 2\n";
    const std::string shown = program.read_until(counts);
    // What was not shown before, a line end, then the count.
    EXPECT_EQ(shown, (held ? "cyclemax: stdin:1:3: warning: '100000' is -31072 in 16 bits\n"
                             "cyclemax: note: --wide takes numbers up to 64 bits\n"
                             "1 -31072 1\r\n1 -31072 1\r\n\n"
                           : "\n") +
                         counts)
        << mode_name(mode);
    EXPECT_EQ(program.wait_for_exit(), -1) << mode_name(mode);
    EXPECT_EQ(program.ending_signal(), SIGINT) << mode_name(mode);
  }
}

// With nothing warned, the interrupt's key adds nothing: no line end, no
// count.
TEST(Terminal, InterruptKeyWithNothingWarnedAddsNothing) {
  ProgramOnTerminal program;
  ASSERT_TRUE(program.start({}, true, true));
  program.type("1 10\r");
  ASSERT_TRUE(program.read_until("1 10 20\r\n").ends_with("1 10 20\r\n"));
  program.type("\x03");
  EXPECT_EQ(program.wait_for_exit(), -1);
  EXPECT_EQ(program.ending_signal(), SIGINT);
  EXPECT_EQ(program.read_left(), "");
}

// The lines a terminal shows once each byte is put where the cursor
// stands: a carriage return goes back to the line's start, a backspace one
// column back, a line feed down (the terminal here adds no return).
std::vector<std::string> screen_of(std::string_view shown) {
  std::vector<std::string> lines(1);
  std::size_t row = 0;
  std::size_t column = 0;
  for (const char c : shown) {
    if (c == '\r') {
      column = 0;
    } else if (c == '\b') {
      column -= column > 0 ? 1 : 0;
    } else if (c == '\n') {
      lines.emplace_back();
      ++row;
    } else {
      std::string& line = lines[row];
      line.resize(std::max(line.size(), column + 1), ' ');
      line[column++] = c;
    }
  }
  for (std::string& line : lines) {
    line.erase(line.find_last_not_of(' ') + 1);
  }
  return lines;
}

// "[12.3%, 45.6M/s, 1:02:03 left]", or days left.
const std::regex kProgress(
    R"( \[[0-9]+\.[0-9]%, [0-9]+(\.[0-9][KMGTPE])?/s, ([0-9]+(:[0-9]{2}){1,2}|[0-9]+ days) left\])");

// A long query shows its progress after its echo, drawn again over itself;
// at Ctrl-C every thread stops at once, and the screen shows what it would
// have shown without the progress: the echo, and no answer.
TEST(Terminal, LongWideQueryShowsProgressUntilInterrupted) {
  if (under_wine()) {
    GTEST_SKIP() << "the console emulation keeps standard error apart";
  }
  ProgramOnTerminal program;
  ASSERT_TRUE(program.start({"--wide", "--jobs", "3"}, true, true));
  program.type("1 10\r1000000000000 1100000000000\r");
  std::string shown = program.read_until(" left]");
  const std::size_t drawn = shown.rfind(" [");
  ASSERT_NE(drawn, std::string::npos) << shown;
  EXPECT_TRUE(std::regex_match(shown.substr(drawn), kProgress)) << shown;
  EXPECT_EQ(screen_of(shown).back().substr(0, 27), "1000000000000 1100000000000");
  program.type("\x03");
  const auto typed = std::chrono::steady_clock::now();
  EXPECT_EQ(program.wait_for_exit(), -1);
  // Far above the tenth of a second it takes, far below the minutes left.
  EXPECT_LT(std::chrono::steady_clock::now() - typed, std::chrono::seconds(5));
  EXPECT_EQ(program.ending_signal(), SIGINT);
  shown += program.read_left();
  EXPECT_EQ(screen_of(shown), (std::vector<std::string>{"1 10 20", "1000000000000 1100000000000"}))
      << shown;
}

// A query of some seconds shows its progress, then the answer where the
// progress stood: the screen reads as if none had been shown.
TEST(Terminal, WideQueryOfSecondsLeavesItsAnswerAlone) {
  if (under_wine()) {
    GTEST_SKIP() << "the console emulation keeps standard error apart";
  }
  // A range of about four seconds on this machine, as fast as it is now:
  // its rate from a range of 2 * 10^7 first.
  const std::string first = "1000000000000 ";
  const auto measured = std::chrono::steady_clock::now();
  ASSERT_EQ(
      run_cyclemax(first + "1000020000000\n", Source::pipe, Sink::pipe, {"--wide", "--jobs", "1"})
          .exit_status,
      0);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - measured).count();
  const auto width = static_cast<std::int64_t>(std::clamp(4 / seconds, 1.0, 5000.0) * 2e7);
  const std::string pair = first + std::to_string(1000000000000 + width);
  ProgramOnTerminal program;
  ASSERT_TRUE(program.start({"--wide", "--jobs", "1"}, true));
  const auto typed = std::chrono::steady_clock::now();
  program.type(pair + "\r");
  const std::string shown = program.read_until("\r\n", std::chrono::seconds(300));
  const auto answered = std::chrono::steady_clock::now();
  const std::vector<std::string> screen = screen_of(shown);
  ASSERT_EQ(screen.size(), 2U) << shown;
  EXPECT_TRUE(std::regex_match(screen[0], std::regex(pair + " [0-9]+"))) << shown;
  // Shown from two seconds on; a faster machine may answer first.
  if (answered - typed > std::chrono::seconds(3)) {
    EXPECT_NE(shown.find(" left]"), std::string::npos) << shown;
  }
  program.type(std::string(1, program.end_of_file_key()));
  EXPECT_EQ(program.wait_for_exit(), 0);
}

}  // namespace
}  // namespace cyclemax::testing
