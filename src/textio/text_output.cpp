#include "textio/text_output.h"

#include "textio/failure_note.h"

namespace cyclemax {

void TextOutput::bind(platform::Handle output, IoResult& failures) {
  handle = output;
  result = &failures;
  position = 0;
  hand_on = nullptr;
  block = nullptr;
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

namespace {

// The rest of a write of `held` bytes from `data` whose first call failed,
// or took `count` bytes and not all; the same for each call that follows.
// Out of line: a write nearly always goes in that one call.
[[gnu::noinline]] void write_rest(platform::Handle handle, IoResult& result, const char* data,
                                  std::uint32_t held, bool wrote, std::uint32_t count) {
  std::uint32_t total = count;
  while (wrote && count > 0 && total < held) {
    wrote = platform::write_bytes(handle, data + total, held - total, count);
    total += count < held - total ? count : held - total;
  }
  if (!wrote) {
    if (FailureNote* note = open_note(result)) {
      note->system_failure(FailureNote::Kind::write_failed, platform::last_error_text());
    }
    result.record(platform::last_error_number());
  }
  // The shortfall is what counts.
  if (total < held) {
    if (FailureNote* note = open_note(result)) {
      note->system_failure(FailureNote::Kind::write_failed, {});
    }
    result.replace(kShortWrite);
  }
}

}  // namespace

void TextOutput::write_to_handle() {
  const std::uint32_t held = position;
  std::uint32_t count = 0;
  // Even an empty buffer is handed over: a dead handle then shows at once.
  const bool wrote = platform::write_bytes(handle, buffer, held, count);
  // Bytes that do not go are dropped. Set after the call, so that the
  // statement that follows is known to start on an empty buffer.
  position = 0;
  // Nearly always that one call took it all.
  if (!wrote || count < held) {
    write_rest(handle, *result, buffer, held, wrote, count);
  }
}

void TextOutput::hold_in_block(TextOutput& out) {
  OutputBlock& block = *out.block;
  const std::uint32_t held = out.position;
  out.position = 0;
  for (std::uint32_t taken = 0; taken < held;) {
    if (block.used == 0) {
      block.begins_with_line_end_statement = out.buffer[held - 1] == '\n';
    }
    const std::uint32_t room = kBlockSize - block.used;
    const std::uint32_t part = held - taken < room ? held - taken : room;
    copy_bytes(block.bytes + block.used, out.buffer + taken, part);
    block.used += part;
    taken += part;
    if (block.used == kBlockSize) {
      block.write_out();
      // The rest of the statement goes with the block.
      if (block.result->failed()) {
        return;
      }
    }
  }
}

void TextOutput::write_after_block(TextOutput& out) {
  out.block->write_out();
  out.write_to_handle();
}

void OutputBlock::write_out() {
  const std::uint32_t held = used;
  used = 0;
  if (held == 0) {
    return;
  }
  std::uint32_t count = 0;
  const bool wrote = platform::write_bytes(handle, bytes, held, count);
  if (!wrote || count < held) {
    // Written out only where no failure stands, so any failure now is this
    // write's.
    write_rest(handle, *result, bytes, held, wrote, count);
    lost = result->failed();
  }
}

}  // namespace cyclemax
