#include "textio/text_output.h"

namespace cyclemax {

void TextOutput::bind(platform::Handle output, IoResult& failures) {
  handle = output;
  result = &failures;
  position = 0;
}

void TextOutput::append(std::string_view bytes) {
  for (const char byte : bytes) {
    if (position == kStreamBufferSize) {
      flush();
      if (result->failed()) {
        return;
      }
    }
    buffer[position++] = byte;
  }
}

void TextOutput::write_integer(std::int32_t value) {
  if (result->failed()) {
    return;
  }
  // Unsigned magnitude, so the most negative value needs no special case.
  std::uint32_t magnitude = static_cast<std::uint32_t>(value);
  if (value < 0) {
    magnitude = 0U - magnitude;
  }
  char text[11];
  std::uint32_t start = sizeof text;
  do {
    text[--start] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) {
    text[--start] = '-';
  }
  append(std::string_view(text + start, sizeof text - start));
}

void TextOutput::write_char(char byte) {
  if (result->failed()) {
    return;
  }
  if (position >= kStreamBufferSize - 1) {
    flush();
    if (result->failed()) {
      return;
    }
  }
  buffer[position++] = byte;
}

void TextOutput::write_text(std::string_view text) {
  for (const char byte : text) {
    write_char(byte);
  }
}

void TextOutput::write_line_end() {
  if (result->failed()) {
    return;
  }
  append("\r\n");
  flush();
}

void TextOutput::end_write() { flush(); }

void TextOutput::flush() {
  const std::uint32_t held = position;
  std::uint32_t total = 0;
  // Even an empty buffer is handed over: a dead handle then shows at once.
  for (;;) {
    std::uint32_t count = 0;
    if (!platform::write_bytes(handle, buffer + total, held - total, count)) {
      result->record(platform::last_error_number());
      break;
    }
    total += count < held - total ? count : held - total;
    if (count == 0 || total == held) {
      break;
    }
  }
  // Bytes that did not go are dropped, and the shortfall is what counts.
  if (total < held) {
    result->replace(kShortWrite);
  }
  position = 0;
}

}  // namespace cyclemax
