#pragma once

#include <cstdint>
#include <string_view>

#include "platform/platform.h"
#include "textio/io_result.h"
#include "textio/text_input.h"

namespace cyclemax {

// Buffered text toward one output handle. Every statement ends with
// end_write or write_line_end, so nothing is held between statements.
struct TextOutput {
  platform::Handle handle{};
  IoResult* result = nullptr;
  std::uint32_t position = 0;
  char buffer[kStreamBufferSize]{};

  void bind(platform::Handle output, IoResult& failures);

  void write_integer(std::int32_t value);
  void write_char(char byte);
  void write_text(std::string_view text);
  void write_line_end();
  void end_write();
  void flush();

 private:
  void append(std::string_view bytes);
};

}  // namespace cyclemax
