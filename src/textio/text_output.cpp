#include "textio/text_output.h"

#include <array>
#include <cstring>

#include "textio/failure_note.h"

namespace cyclemax {
namespace {

// "-2147483648"
constexpr std::uint32_t kLongestInteger = 11;

// "00" to "99": one division by 100 gives two digits.
constexpr auto kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (std::size_t n = 0; n < 100; ++n) {
    pairs[2 * n] = static_cast<char>('0' + n / 10);
    pairs[2 * n + 1] = static_cast<char>('0' + n % 10);
  }
  return pairs;
}();

// Puts the decimal digits of magnitude just before `end`; returns the first.
char* put_digits(char* end, std::uint32_t magnitude) {
  while (magnitude >= 100) {
    const std::uint32_t pair = 2 * (magnitude % 100);
    magnitude /= 100;
    end -= 2;
    end[0] = kDigitPairs[pair];
    end[1] = kDigitPairs[pair + 1];
  }
  if (magnitude >= 10) {
    const std::size_t pair = 2 * std::size_t{magnitude};
    end -= 2;
    end[0] = kDigitPairs[pair];
    end[1] = kDigitPairs[pair + 1];
  } else {
    *--end = static_cast<char>('0' + magnitude);
  }
  return end;
}

}  // namespace

void TextOutput::bind(platform::Handle output, IoResult& failures) {
  handle = output;
  result = &failures;
  position = 0;
}

void TextOutput::append(std::string_view bytes) {
  // What fits goes in at once; the byte-at-a-time path below gives the same
  // bytes and flushes wherever the buffer fills.
  if (bytes.size() <= kStreamBufferSize - position) {
    std::memcpy(buffer + position, bytes.data(), bytes.size());
    position += static_cast<std::uint32_t>(bytes.size());
    return;
  }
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
  // Formatted aside with room after it, so that when the buffer has room
  // for the longest text any text moves in as one block of that size.
  char text[2 * kLongestInteger]{};
  char* const last = text + kLongestInteger;
  char* first = put_digits(last, magnitude);
  if (value < 0) {
    *--first = '-';
  }
  const auto size = static_cast<std::uint32_t>(last - first);
  if (kLongestInteger <= kStreamBufferSize - position) {
    std::memcpy(buffer + position, first, kLongestInteger);
    position += size;
  } else {
    append(std::string_view(first, size));
  }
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
      if (FailureNote* note = open_note(*result)) {
        note->system_failure(FailureNote::Kind::write_failed, platform::last_error_text());
      }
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
    if (FailureNote* note = open_note(*result)) {
      note->system_failure(FailureNote::Kind::write_failed, {});
    }
    result->replace(kShortWrite);
  }
  position = 0;
}

}  // namespace cyclemax
