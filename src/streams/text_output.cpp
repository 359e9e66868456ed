#include "streams/text_output.h"

#include "streams/failure_note.h"

namespace cyclemax {
namespace {

// The rest of a write of `size` bytes from `data` whose first call failed,
// or took `count` bytes and not all; the same for each call that follows.
// Out of line: a write nearly always goes in that one call.
[[gnu::noinline]] void write_rest(platform::Handle handle, IoResult& result, const char* data,
                                  std::uint32_t size, bool wrote, std::uint32_t count) {
  std::uint32_t total = count;
  while (wrote && count > 0 && total < size) {
    wrote = platform::write_bytes(handle, data + total, size - total, count);
    total += count < size - total ? count : size - total;
  }
  if (!wrote) {
    if (FailureNote* note = result.open_note()) {
      note->system_failure(FailureNote::Kind::write_failed, platform::last_error_text());
    }
    result.record(platform::last_error_number());
  }
  // The shortfall is what counts.
  if (total < size) {
    if (FailureNote* note = result.open_note()) {
      note->system_failure(FailureNote::Kind::write_failed, {});
    }
    result.replace(kShortWrite);
  }
}

}  // namespace

void TextOutput::bind(platform::Handle output, IoResult& failures, TextOutput* goes_first) {
  handle_ = output;
  result_ = &failures;
  bytes_ = buffer_;
  capacity_ = kOutputBufferSize;
  position_ = 0;
  goes_first_ = goes_first;
  writes_alone_ = goes_first == nullptr;
  block_ = nullptr;
  block_check_at_ = 0;
  block_begins_with_line_end_ = false;
  lost_ = false;
}

void TextOutput::bind_in_blocks(platform::Handle output, IoResult& failures, AnswerBlock& block) {
  bind(output, failures);
  block_ = &block;
  writes_alone_ = false;
  bytes_ = block.data();
  capacity_ = static_cast<std::uint32_t>(block.size());
}

bool TextOutput::hand_to_handle(const char* data, std::uint32_t size) {
  std::uint32_t count = 0;
  const bool wrote = platform::write_bytes(handle_, data, size, count);
  // Nearly always that one call took it all.
  if (wrote && count >= size) [[likely]] {
    return true;
  }
  write_rest(handle_, *result_, data, size, wrote, count);
  return false;
}

void TextOutput::write_held_bytes() {
  const std::uint32_t held = position_;
  // Bytes that do not go are dropped.
  position_ = 0;
  hand_to_handle(bytes_, held);
}

void TextOutput::write_held() {
  if (goes_first_ != nullptr) {
    goes_first_->hand_over_held();
  }
  write_held_bytes();
}

void TextOutput::hand_over_held() {
  const std::uint32_t held = position_;
  position_ = 0;
  block_check_at_ = 0;
  if (held > 0 && !hand_to_handle(bytes_, held)) {
    lost_ = result_->failed();
  }
}

void TextOutput::end_statement_otherwise(bool ends_line) {
  if (block_ == nullptr) {
    write_held();
    return;
  }
  // The statement that begins a block places a failure of its write.
  if (block_check_at_ == 0) {
    block_begins_with_line_end_ = ends_line;
  }
  // What is left of the statement past a full block begins the next one.
  if (position_ >= kAnswerBlockSize && write_full_block()) {
    block_begins_with_line_end_ = ends_line;
  }
  block_check_at_ = position_ > 0 ? kAnswerBlockSize : 0;
}

bool TextOutput::write_full_block() {
  const std::uint32_t rest = position_ - kAnswerBlockSize;
  position_ = 0;
  if (!hand_to_handle(bytes_, kAnswerBlockSize)) {
    lost_ = result_->failed();
    // The rest of the statement goes with the block.
    if (lost_) {
      return false;
    }
  }
  __builtin_memmove(bytes_, bytes_ + kAnswerBlockSize, rest);
  position_ = rest;
  return true;
}

void TextOutput::append(std::string_view bytes, std::uint32_t keep_free) {
  if (result_->failed()) {
    return;
  }
  // What fits goes in at once; the rest of the time a byte at a time.
  if (position_ + bytes.size() + keep_free <= capacity_) [[likely]] {
    __builtin_memcpy(bytes_ + position_, bytes.data(), bytes.size());
    position_ += static_cast<std::uint32_t>(bytes.size());
    return;
  }
  for (const char byte : bytes) {
    if (position_ + keep_free >= capacity_) {
      spill();
      if (result_->failed()) {
        return;
      }
    }
    bytes_[position_++] = byte;
  }
}

void TextOutput::write_integer(std::int64_t value) {
  char room[Width<64>::kLongestText + decimal::kScratch];
  append(std::string_view(room, static_cast<std::size_t>(put_decimal<64>(room, value) - room)), 0);
}

void TextOutput::write_line_end() {
  if (result_->failed()) {
    return;
  }
  append("\r\n", 0);
  end_statement(true);
}

void TextOutput::write_whole(std::string_view text) {
  hand_to_handle(text.data(), static_cast<std::uint32_t>(text.size()));
}

}  // namespace cyclemax
