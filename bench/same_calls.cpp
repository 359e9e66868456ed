// The filter's system calls and nothing else: standard input read the way
// the filter reads it (reads for the space left in a 256-byte buffer until
// it is full or a read brings nothing) and the filter's two writes per
// pair, with the bytes of the expected answers, which are read at start-up
// from the file named by the one argument. No converting, no formatting,
// no table: what the filter costs beyond this is its own code.
//
// A pair's writes follow the read that brought the end of its line, as the
// filter's do when every line ends with LF.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

// Only the C library, as the filter: a program that loads more libraries
// starts later, and that would flatter the filter.
namespace {

constexpr std::uint32_t kBufferSize = 256;

// The pair as read, then the space, the length and CR LF.
struct Line {
  const char* echo;
  std::uint32_t echo_size;
  const char* answer;
  std::uint32_t answer_size;
};

char* whole_file(const char* path, long& size) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr || std::fseek(file, 0, SEEK_END) != 0 || (size = std::ftell(file)) < 0 ||
      std::fseek(file, 0, SEEK_SET) != 0) {
    std::perror(path);
    std::exit(2);
  }
  auto* bytes = static_cast<char*>(std::malloc(static_cast<std::size_t>(size) + 1));
  if (bytes == nullptr || std::fread(bytes, 1, static_cast<std::size_t>(size), file) !=
                              static_cast<std::size_t>(size)) {
    std::perror(path);
    std::exit(2);
  }
  (void)std::fclose(file);
  return bytes;
}

// Each line ends with CR LF; its last space parts the echo from the answer.
Line* split(const char* answers, long size, std::size_t& count) {
  count = 0;
  for (long at = 0; at < size; ++at) {
    count += answers[at] == '\n' ? 1 : 0;
  }
  auto* lines = static_cast<Line*>(std::malloc((count + 1) * sizeof(Line)));
  if (lines == nullptr) {
    std::exit(2);
  }
  const char* start = answers;
  for (std::size_t k = 0; k < count; ++k) {
    const char* end = static_cast<const char*>(std::memchr(start, '\n', answers + size - start));
    const char* space = end;
    while (*space != ' ') {
      --space;
    }
    lines[k] = {start, static_cast<std::uint32_t>(space - start), space,
                static_cast<std::uint32_t>(end + 1 - space)};
    start = end + 1;
  }
  return lines;
}

bool write_all(cyclemax::platform::Handle out, const char* bytes, std::uint32_t size) {
  std::uint32_t count = 0;
  return cyclemax::platform::write_bytes(out, bytes, size, count) && count == size;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace cyclemax;
  if (argc != 2) {
    std::fputs("usage: cyclemax_same_calls EXPECTED-OUTPUT < INPUT\n", stderr);
    return 2;
  }
  long size = 0;
  const char* answers = whole_file(argv[1], size);
  std::size_t count = 0;
  const Line* lines = split(answers, size, count);
  platform::prepare_process();
  const platform::Handle in = platform::standard_input();
  const platform::Handle out = platform::standard_output();
  const bool console = platform::is_character_device(in);
  char buffer[kBufferSize];
  std::size_t next = 0;
  for (;;) {
    std::uint32_t gathered = 0;
    do {
      std::uint32_t got = 0;
      if (!platform::read_bytes(in, buffer + gathered, kBufferSize - gathered, got) || got == 0) {
        break;
      }
      gathered += got;
    } while (!console && gathered < kBufferSize);
    if (gathered == 0) {
      break;
    }
    for (std::uint32_t at = 0; at < gathered; ++at) {
      if (buffer[at] == '\n' && next < count) {
        const Line& line = lines[next++];
        if (!write_all(out, line.echo, line.echo_size) ||
            !write_all(out, line.answer, line.answer_size)) {
          return 1;
        }
      }
    }
  }
  return next == count ? 0 : 1;
}
