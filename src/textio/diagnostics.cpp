/*
 * Turns what the input and output streams recorded into lines for a person on the error stream.
 * Warnings pass through in two stages: the first of each kind is told in full with its place and
 * text, and later ones of that kind only add to a count that is told as one line. A failure note
 * becomes one line saying why the run stopped. Lines are put together piece by piece and closed by
 * one shared helper, which adds the line end and ends the write.
 */
#include "textio/diagnostics.h"

#include <algorithm>
#include <cstddef>

#include "platform/platform.h"

namespace cyclemax {
namespace {

void write_count(TextOutput& out, std::uint64_t value) {
  // Twenty digits hold the largest 64-bit value, 18446744073709551615. The digits finish at the
  // end of the array, so the text starts at the pointer put_digits returns, and no terminator is
  // needed.
  char digits[20];
  char* const end = digits + sizeof digits;
  out.write_text(std::string_view(decimal::put_digits(end, value), end));
}

void write_number(TextOutput& out, std::int32_t value) {
  char room[decimal::kLongestInteger];
  out.write_text(decimal::format(value, room));
}

// Printable ASCII as it is, all else as \xNN; the quote and the backslash
// too, so that the quoted text reads one way only. A text longer than was
// kept is marked cut.
void write_quoted(TextOutput& out, const char* bytes, std::uint32_t kept, std::uint32_t size) {
  // The size is the token's full length and may exceed the bytes kept, so the loop stops at the
  // smaller of the two. A tab comes out as \x09.
  constexpr char kDigits[] = "0123456789ABCDEF";
  out.write_char('\'');
  for (std::uint32_t at = 0; at < std::min(kept, size); ++at) {
    // Unsigned, so that a byte from 0x80 up does not turn negative where char is signed and index
    // outside the digits.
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
  // The dots follow the closing quote, which sets them apart from dots in the token itself.
  if (size > kept) {
    out.write_text("...");
  }
}

void write_place(TextOutput& out, std::uint64_t line, std::uint64_t column) {
  out.write_text("cyclemax: standard input:");
  write_count(out, line);
  // A column of 0 means that only the line is known or worth telling, as when the input has ended.
  if (column > 0) {
    out.write_char(':');
    write_count(out, column);
  }
  out.write_text(": ");
}

void end_line(TextOutput& out) {
  out.write_text(platform::user_line_end());
  out.end_write();
}

// Which fields of the record are read depends on the kind: values -3 and 5 under below_one give
// "the range -3 to 5 reaches below 1".
void write_warning(TextOutput& out, Warnings::Kind kind, const Warnings::First& first) {
  write_place(out, first.line, first.column);
  out.write_text("warning: ");
  switch (kind) {
    case Warnings::Kind::split_token:
      write_quoted(out, first.text, Warnings::kShownText, first.text_length);
      out.write_text(
          " is longer than 255 characters: its first 255 are read as one number, the rest as the "
          "next");
      break;
    case Warnings::Kind::held:
      write_quoted(out, first.text, Warnings::kShownText, first.text_length);
      out.write_text(" is held as ");
      write_number(out, first.values[0]);
      out.write_text(": numbers are held in 16 bits, -32768 to 32767");
      break;
    case Warnings::Kind::rest_dropped:
      write_quoted(out, first.text, Warnings::kShownText, first.text_length);
      out.write_text(" after the pair's two numbers is dropped");
      break;
    case Warnings::Kind::second_missing:
      out.write_text("the input ends where the pair's second number should follow; 0 is taken");
      break;
    case Warnings::Kind::below_one:
      out.write_text("the range ");
      write_number(out, first.values[0]);
      out.write_text(" to ");
      write_number(out, first.values[1]);
      out.write_text(" reaches below 1; numbers below 1 add nothing to its answer");
      break;
  }
  end_line(out);
}

// What the count line says of the kind after "N more ", for one and for
// more than one.
constexpr std::string_view kCounted[Warnings::kKinds][2] = {
    {"token longer than 255 characters was split", "tokens longer than 255 characters were split"},
    {"number was held in 16 bits", "numbers were held in 16 bits"},
    {"line had text after its pair dropped", "lines had text after their pair dropped"},
    {"pair ended the input without a second number",
     "pairs ended the input without a second number"},
    {"range reached below 1", "ranges reached below 1"},
};

}  // namespace

void write_diagnostic(TextOutput& errors, const FailureNote& note) {
  using Kind = FailureNote::Kind;
  switch (note.kind) {
    case Kind::none:
      // Returns rather than breaks, since the shared ending below would write an empty line.
      return;
    case Kind::bad_token:
    case Kind::out_of_range:
    case Kind::utf8_mark:
    case Kind::utf16_mark:
      write_place(errors, note.line, note.column);
      if (note.kind == Kind::utf8_mark) {
        errors.write_text(
            "the input begins with a UTF-8 byte-order mark; save it without one (as plain UTF-8 "
            "or ANSI)");
        // Leaves the whole switch, not just the if, so the token is not quoted after the advice.
        break;
      }
      if (note.kind == Kind::utf16_mark) {
        errors.write_text(
            "the input is UTF-16 text (it begins with a byte-order mark); save it as plain UTF-8 "
            "or ANSI");
        break;
      }
      write_quoted(errors, note.token, FailureNote::kShownToken, note.token_length);
      errors.write_text(note.kind == Kind::out_of_range ? " is out of range" : " is not a number");
      break;
    case Kind::input_ended:
      write_place(errors, note.line, 0);
      errors.write_text("the input ends where a number should follow");
      break;
    case Kind::blank_line_ended:
      write_place(errors, note.line, 0);
      errors.write_text("the input ends with a blank line, where a pair should begin");
      break;
    case Kind::read_failed:
    case Kind::write_failed:
      errors.write_text(note.kind == Kind::write_failed ? "cyclemax: standard output: "
                                                        : "cyclemax: standard input: ");
      if (note.cause_length > 0) {
        errors.write_text(std::string_view(note.cause, note.cause_length));
      } else {
        // A write that took nothing, without a failure of the system's.
        errors.write_text(note.kind == Kind::write_failed ? "short write" : "read error");
      }
      break;
  }
  end_line(errors);
}

void write_untold_warnings(TextOutput& errors, Warnings& warnings) {
  // Goes by the order of the kinds, not by where in the input each was met.
  for (std::size_t kind = 0; kind < Warnings::kKinds; ++kind) {
    const auto which = static_cast<Warnings::Kind>(kind);
    if ((warnings.untold & Warnings::bit(which)) != 0) {
      write_warning(errors, which, warnings.first[kind]);
    }
  }
  // Clearing the mask keeps a later call, such as the one made when the run stops, from telling
  // the same warnings again.
  warnings.untold = 0;
}

void write_warning_counts(TextOutput& errors, const Warnings& warnings) {
  for (std::size_t kind = 0; kind < Warnings::kKinds; ++kind) {
    // The first of each kind has its own full line, so a count of 1 leaves nothing to add.
    if (warnings.counts[kind] > 1) {
      errors.write_text("cyclemax: warning: ");
      write_count(errors, warnings.counts[kind] - 1);
      errors.write_text(" more ");
      // The wording follows the number left over: a count of 2 gives "1 more" with the singular, a
      // count of 3 gives "2 more" with the plural. Rows of the table must stay in the order of the
      // kinds.
      errors.write_text(kCounted[kind][warnings.counts[kind] > 2 ? 1 : 0]);
      end_line(errors);
    }
  }
}

}  // namespace cyclemax
