// A scripted stand-in for the platform: reads hand out chosen chunks, writes
// take as much as the script allows, and ending the process throws.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace cyclemax::fake {

// One read of the input: its bytes, or a failure with that error number.
// A failure's text for a person is "fake error N".
struct Read {
  std::string bytes;
  std::uint16_t error = 0;
};

struct OutputScript {
  // The most one write call takes (a short write when less is asked).
  std::uint32_t per_call = std::numeric_limits<std::uint32_t>::max();
  // Bytes the output accepts in all; once reached, writes take nothing.
  std::uint32_t capacity = std::numeric_limits<std::uint32_t>::max();
  // When not 0, a write past capacity fails with this number instead.
  std::uint16_t error_when_full = 0;
  // When not 0, the write call of this number (the first is 1) takes
  // nothing; the calls after it take bytes again.
  std::uint32_t failing_call = 0;
  // A write that fails with error_when_full does so because the reader has
  // gone.
  bool reader_gone = false;
};

struct ProcessExit {
  std::uint32_t status;
};

// Restores an empty, non-console input and an output that takes all.
void reset();
// The system's conventions are the Windows ones: a console's input ends
// with Ctrl-Z.
void use_windows_conventions();
// After the script runs out, every read returns 0 bytes.
void script_input(std::vector<Read> reads, bool console = false);
void script_output(OutputScript script);
// Standard output and standard error are terminals, or not (the default).
void script_terminals(bool output, bool errors);
// What the clock says from here on, in milliseconds; 0 after reset.
void set_clock(std::uint64_t milliseconds);

// What reached the output, whole and call by call (empty calls included).
// Standard error takes everything, apart from the output.
const std::string& written();
const std::string& errors_written();
const std::vector<std::string>& write_calls();
// The sizes asked of each read call.
const std::vector<std::uint32_t>& read_requests();
// Every byte the reads handed out, in order.
const std::string& bytes_read();

}  // namespace cyclemax::fake
