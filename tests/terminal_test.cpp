// The program on a terminal: each typed line is answered while the input is
// still open.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "run_binary.h"

namespace {

// Everything the terminal shows until `wanted` appears, or until a generous
// deadline passes (then the test fails on the bytes seen so far).
std::string read_until(int master, const std::string& wanted) {
  std::string seen;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (seen.find(wanted) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd entry{master, POLLIN, 0};
    if (::poll(&entry, 1, 100) <= 0) {
      continue;
    }
    char chunk[256];
    const ssize_t n = ::read(master, chunk, sizeof chunk);
    if (n <= 0) {
      break;
    }
    seen.append(chunk, static_cast<std::size_t>(n));
  }
  return seen;
}

TEST(Terminal, TypedLineIsAnsweredAtOnce) {
  cyclemax::testing::prepare_test_process();
  int master = -1;
  int slave = -1;
  termios mode{};
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(::tcgetattr(slave, &mode), 0);
  // Line editing stays on; the terminal neither echoes nor rewrites output,
  // so the bytes read back are the program's own.
  mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  ASSERT_EQ(::tcsetattr(slave, TCSANOW, &mode), 0);

  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::dup2(slave, 0);
    ::dup2(slave, 1);
    ::close(master);
    ::close(slave);
    ::execl(CYCLEMAX_BINARY, CYCLEMAX_BINARY, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(slave);

  ASSERT_EQ(::write(master, "1 10\n", 5), 5);
  EXPECT_EQ(read_until(master, "1 10 20\r\n"), "1 10 20\r\n");
  ASSERT_EQ(::waitpid(pid, nullptr, WNOHANG), 0) << "the program ended while input was open";

  ASSERT_EQ(::write(master, "22 22\n", 6), 6);
  EXPECT_EQ(read_until(master, "22 22 16\r\n"), "22 22 16\r\n");

  // End of input typed at the start of a line.
  const char end_of_file = static_cast<char>(mode.c_cc[VEOF]);
  ASSERT_EQ(::write(master, &end_of_file, 1), 1);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ::close(master);
}

}  // namespace
