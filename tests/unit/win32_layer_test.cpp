// The Windows layer against stand-ins for the kernel32 calls whose failures
// no pipe or console under Wine gives: this file defines them, and the layer,
// built here as kernel32's own code is (no import), binds to them.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/platform.h"

namespace {

struct FakeKernel {
  DWORD file_type = FILE_TYPE_PIPE;
  WINBOOL result = TRUE;
  DWORD count = 0;
  DWORD error = ERROR_SUCCESS;
  int file_type_queries = 0;
  // The system's text for the error; none when it has no text for it.
  const char* message = nullptr;
  int message_queries = 0;
};
FakeKernel fake;

}  // namespace

extern "C" WINBOOL WINAPI ReadFile(HANDLE, LPVOID, DWORD, LPDWORD got, LPOVERLAPPED) {
  *got = fake.result != FALSE ? fake.count : 0;
  SetLastError(fake.error);
  return fake.result;
}

extern "C" WINBOOL WINAPI WriteFile(HANDLE, LPCVOID, DWORD, LPDWORD went, LPOVERLAPPED) {
  *went = fake.result != FALSE ? fake.count : 0;
  SetLastError(fake.error);
  return fake.result;
}

// A query that succeeds clears the last error, as the real one may: a layer
// that asks for the error after it would see none.
extern "C" DWORD WINAPI GetFileType(HANDLE) {
  ++fake.file_type_queries;
  SetLastError(ERROR_SUCCESS);
  return fake.file_type;
}

extern "C" DWORD WINAPI FormatMessageA(DWORD, LPCVOID, DWORD, DWORD, LPSTR buffer, DWORD size,
                                       va_list*) {
  ++fake.message_queries;
  if (fake.message == nullptr) {
    return 0;
  }
  const DWORD length = static_cast<DWORD>(std::strlen(fake.message));
  if (length >= size) {
    return 0;
  }
  std::memcpy(buffer, fake.message, length + 1);
  return length;
}

namespace cyclemax::platform {
namespace {

constexpr Handle kAny{42};

struct Read {
  bool ok;
  std::uint32_t count;
};

Read read_with(FakeKernel kernel) {
  fake = kernel;
  char buffer[8];
  std::uint32_t count = 99;
  const bool ok = read_bytes(kAny, buffer, sizeof buffer, count);
  return {ok, count};
}

TEST(Win32Layer, BrokenPipeEndsOnlyAPipeOrFile) {
  struct Case {
    const char* name;
    DWORD file_type;
    DWORD error;
    bool ended;  // taken as the end of input; otherwise a failure
  };
  const Case cases[] = {
      {"pipe whose writer has gone", FILE_TYPE_PIPE, ERROR_BROKEN_PIPE, true},
      {"file", FILE_TYPE_DISK, ERROR_BROKEN_PIPE, true},
      {"console: a real fault", FILE_TYPE_CHAR, ERROR_BROKEN_PIPE, false},
      {"pipe, another failure", FILE_TYPE_PIPE, ERROR_NO_DATA, false},
      {"console, another failure", FILE_TYPE_CHAR, ERROR_ACCESS_DENIED, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Read read = read_with(
        {.file_type = c.file_type, .result = FALSE, .error = c.error, .message = "A failure.\r\n"});
    EXPECT_EQ(read.ok, c.ended);
    EXPECT_EQ(read.count, 0U);
    if (!c.ended) {
      EXPECT_EQ(last_error_number(), c.error);
      // A failed read is never a reader that has gone.
      EXPECT_FALSE(reader_has_gone());
      EXPECT_EQ(last_error_text(), "A failure");
    }
  }
}

TEST(Win32Layer, ReadsThatWorkAskNothingMore) {
  const Read some = read_with({.count = 5});
  EXPECT_TRUE(some.ok);
  EXPECT_EQ(some.count, 5U);
  const Read none = read_with({.count = 0});
  EXPECT_TRUE(none.ok);
  EXPECT_EQ(none.count, 0U);
  EXPECT_EQ(fake.file_type_queries, 0);
}

TEST(Win32Layer, ErrorNumbersAreRecordedAsScriptsKnowThem) {
  const struct {
    DWORD error;
    std::uint16_t recorded;
  } cases[] = {{1, 1},    {18, 18}, {19, 150}, {20, 151},  {30, 161},
               {31, 162}, {32, 5},  {33, 33},  {109, 109}, {232, 232}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    // On the console, where even a broken pipe is a failure recorded.
    read_with({.file_type = FILE_TYPE_CHAR, .result = FALSE, .error = c.error});
    EXPECT_EQ(last_error_number(), c.recorded);
  }
}

TEST(Win32Layer, WritesTellAReaderThatHasGone) {
  const struct {
    DWORD error;
    bool gone;
  } cases[] = {{ERROR_NO_DATA, true},
               {ERROR_BROKEN_PIPE, true},
               {ERROR_PIPE_NOT_CONNECTED, true},
               {ERROR_DISK_FULL, false},
               {ERROR_ACCESS_DENIED, false}};
  const char bytes[] = "1 1 1\r\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    fake = {.result = FALSE, .error = c.error};
    std::uint32_t count = 99;
    EXPECT_FALSE(write_bytes(kAny, bytes, sizeof bytes - 1, count));
    EXPECT_EQ(count, 0U);
    EXPECT_EQ(reader_has_gone(), c.gone);
  }
  fake = {.count = 3};
  std::uint32_t count = 0;
  EXPECT_TRUE(write_bytes(kAny, bytes, sizeof bytes - 1, count));
  EXPECT_EQ(count, 3U);
}

TEST(Win32Layer, SystemTextIsASentenceWithoutItsEnd) {
  // The system's text goes inside a message of ours: without the full stop,
  // spaces and line end it ends with, and empty where there is no text.
  const struct {
    const char* message;
    std::string_view told;
  } cases[] = {{"Access is denied.\r\n", "Access is denied"},
               {"The disk is full. \r\n", "The disk is full"},
               {"No end", "No end"},
               {"x", "x"},
               {".\r\n", ""},
               {nullptr, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message == nullptr ? "no text" : c.message);
    read_with({.file_type = FILE_TYPE_CHAR,
               .result = FALSE,
               .error = ERROR_ACCESS_DENIED,
               .message = c.message});
    EXPECT_EQ(last_error_text(), c.told);
  }
  // A failure without a number has no text, and the system is not asked.
  read_with({.file_type = FILE_TYPE_CHAR, .result = FALSE, .error = 0, .message = "Done.\r\n"});
  EXPECT_TRUE(last_error_text().empty());
  EXPECT_EQ(fake.message_queries, 0);
}

}  // namespace
}  // namespace cyclemax::platform
