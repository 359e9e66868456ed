#include "textio/text_output.h"

#include "textio/failure_note.h"

namespace cyclemax {

void TextOutput::bind(platform::Handle output, IoResult& failures) {
  handle = output;
  result = &failures;
  position = 0;
}

void TextOutput::append(std::string_view bytes) {
  // What fits goes in at once; the rest of the time a byte at a time.
  if (bytes.size() <= kStreamBufferSize - position) {
    copy_bytes(buffer + position, bytes.data(), bytes.size());
    position += static_cast<std::uint32_t>(bytes.size());
    return;
  }
  append_across_edge(bytes);
}

void TextOutput::append_across_edge(std::string_view bytes) {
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

void TextOutput::write_integer_across_edge(std::int32_t value) {
  char room[decimal::kLongestInteger];
  append_across_edge(decimal::format(value, room));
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
  // Bytes that do not go are dropped.
  position = 0;
  std::uint32_t count = 0;
  // Even an empty buffer is handed over: a dead handle then shows at once.
  const bool wrote = platform::write_bytes(handle, buffer, held, count);
  // Nearly always that one call took it all.
  if (!wrote || count < held) {
    write_rest(held, wrote, count);
  }
}

void TextOutput::write_rest(std::uint32_t held, bool wrote, std::uint32_t count) {
  std::uint32_t total = count;
  while (wrote && count > 0 && total < held) {
    wrote = platform::write_bytes(handle, buffer + total, held - total, count);
    total += count < held - total ? count : held - total;
  }
  if (!wrote) {
    if (FailureNote* note = open_note(*result)) {
      note->system_failure(FailureNote::Kind::write_failed, platform::last_error_text());
    }
    result->record(platform::last_error_number());
  }
  // The shortfall is what counts.
  if (total < held) {
    if (FailureNote* note = open_note(*result)) {
      note->system_failure(FailureNote::Kind::write_failed, {});
    }
    result->replace(kShortWrite);
  }
}

}  // namespace cyclemax
