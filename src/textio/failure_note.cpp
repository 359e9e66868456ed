#include "textio/failure_note.h"

#include <algorithm>

#include "platform/platform.h"
#include "textio/text_output.h"

namespace cyclemax {
namespace {

void write_count(TextOutput& out, std::uint64_t value) {
  char digits[20];
  char* const end = digits + sizeof digits;
  out.write_text(std::string_view(decimal::put_digits(end, value), end));
}

// Printable ASCII as it is, all else as \xNN; the quote and the backslash
// too, so that the quoted text reads one way only.
void write_quoted(TextOutput& out, const char* bytes, std::uint32_t size) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  out.write_char('\'');
  for (std::uint32_t at = 0; at < size; ++at) {
    const auto byte = static_cast<unsigned char>(bytes[at]);
    if (byte >= 0x20 && byte <= 0x7E && byte != '\'' && byte != '\\') {
      out.write_char(static_cast<char>(byte));
    } else {
      out.write_text("\\x");
      out.write_char(kDigits[byte >> 4U]);
      out.write_char(kDigits[byte & 0xFU]);
    }
  }
  out.write_char('\'');
}

}  // namespace

void FailureNote::bad_token(std::uint64_t at_line, std::uint64_t at_column, std::string_view text) {
  kind = Kind::bad_token;
  line = at_line;
  column = at_column;
  token_length = static_cast<std::uint32_t>(text.size());
  std::copy_n(text.data(), std::min<std::size_t>(text.size(), kShownToken), token);
}

void FailureNote::input_ended(std::uint64_t last_line) {
  kind = Kind::input_ended;
  line = last_line;
}

void FailureNote::system_failure(Kind failed, std::string_view system_text) {
  kind = failed;
  cause_length = static_cast<std::uint32_t>(std::min<std::size_t>(system_text.size(), kCauseSize));
  std::copy_n(system_text.data(), cause_length, cause);
}

void write_diagnostic(TextOutput& errors, const FailureNote& note) {
  if (note.kind == FailureNote::Kind::none) {
    return;
  }
  errors.write_text("cyclemax: ");
  errors.write_text(note.kind == FailureNote::Kind::write_failed ? "standard output"
                                                                 : "standard input");
  switch (note.kind) {
    case FailureNote::Kind::bad_token:
      errors.write_char(':');
      write_count(errors, note.line);
      errors.write_char(':');
      write_count(errors, note.column);
      errors.write_text(": ");
      write_quoted(errors, note.token, std::min(note.token_length, FailureNote::kShownToken));
      if (note.token_length > FailureNote::kShownToken) {
        errors.write_text("...");
      }
      errors.write_text(" is not a number");
      break;
    case FailureNote::Kind::input_ended:
      errors.write_char(':');
      write_count(errors, note.line);
      errors.write_text(": the input ends where a number should follow");
      break;
    default:
      errors.write_text(": ");
      if (note.cause_length > 0) {
        errors.write_text(std::string_view(note.cause, note.cause_length));
      } else {
        // A write that took nothing, without a failure of the system's.
        errors.write_text(note.kind == FailureNote::Kind::write_failed ? "short write"
                                                                       : "read error");
      }
  }
  errors.write_text(platform::user_line_end());
  errors.end_write();
}

}  // namespace cyclemax
