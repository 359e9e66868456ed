#include "words/messages.h"

#include <algorithm>
#include <cstddef>

#include "platform/platform.h"
#include "streams/numbers.h"

namespace cyclemax::words {
namespace {

// The help's lines. Each system's help names only its own ways: its end
// key, its way of asking for help, how its shells give a file as standard
// input, and where its documents lie.
constexpr std::string_view kUsage = "Usage: cyclemax [OPTION]... < PAIRS";
constexpr std::string_view kUsageSlash = "  or:  cyclemax /?";
constexpr std::string_view kAbout[] = {
    "Answer 3n+1 range queries. Reads pairs of integers from standard input until",
    "it ends, and for each pair writes one line on standard output: the two",
    "numbers and the largest cycle length of any number from one to the other.",
    "Answer lines end with CR LF.",
    "",
};
// The options as GNU tools list theirs, each described in a column of its
// own; a description's further lines indented two more.
constexpr std::string_view kOptions[] = {
    "      --buffered       read and write in blocks of 64 KiB: big files go much",
    "                         faster, but answers come as the blocks fill and at",
    "                         the end, and a failed write loses its whole block",
    "      --line-buffered  read any input as @ is read, so that each",
    "                         line that comes through a pipe is answered at once;",
    "                         with --buffered, reads take up to 64 KiB and each",
    "                         answer is written at once",
    "      --wide           hold numbers in 64 bits, -9223372036854775808 to",
    "                         9223372036854775807, and compute each answer: see",
    "                         the manual for how long a wide range takes",
    "      --jobs=N         with --wide, share a long range among N threads, 1",
    "                         to 1024; by default one for each CPU the run may use",
};
constexpr std::string_view kHelpOption = "  -h, --help           show this help and exit";
constexpr std::string_view kHelpOptionSlash = "  -h, --help, /?       show this help and exit";
constexpr std::string_view kVersionOption =
    "      --version        show the version and licence and exit";
constexpr std::string_view kAbbreviations[] = {
    "Long options may be cut short while unambiguous: --b, --l, --w, --j, --h, --v.",
    "",
};
constexpr std::string_view kEndKeyCtrlD =
    "At a terminal, end the input with Ctrl-D at the start of a line.";
constexpr std::string_view kEndKeyCtrlZ =
    "At a console, end the input with Ctrl-Z at the start of a line, then Enter.";
constexpr std::string_view kInterrupt =
    "Ctrl-C ends the run at once, after the counts of what was warned so far.";
constexpr std::string_view kOperands[] = {
    "A file named as an argument is not read; give it as standard input instead",
    "(@). A note on standard error says so, and at @ the",
    "run then ends with status 2.",
    "",
};
constexpr std::string_view kRules[] = {
    "Exit status: 0 when the input ended normally; 2 for an option the program",
    "does not take. Otherwise a four-line report follows the answers on standard",
    "output, and the status is its number: 106 a token that is not a number, or",
    "a number missing at the end (a blank line after the last pair is one); 101",
    "a failed write; others a failed read.",
    "",
    "Numbers are held in 16 bits, -32768 to 32767: 65535 is taken as -1. A last",
    "pair with one number and whitespace after it is paired with 0. Warnings,",
    "where the input is taken as other than it reads, and the reason for a stop",
    "go to standard error.",
    "",
};
constexpr std::string_view kDocumentsBeside =
    "Full documentation: README.txt and MANUAL.txt, beside cyclemax.exe.";
constexpr std::string_view kDocumentsInstalled =
    "Full documentation: man cyclemax, and README.md.gz in the folder";
// Where a static tarball's folder holds them instead, before or without an
// install.
constexpr std::string_view kDocumentsUnpacked[] = {
    "or, as the static tarball unpacks them, cyclemax.1 (man ./cyclemax.1) and",
    "README.md beside the program.",
};

constexpr std::string_view kVersion[] = {
    "cyclemax " CYCLEMAX_VERSION,
    CYCLEMAX_COPYRIGHT,
    "License: MIT.",
};

// Room for the help and the version, whole.
constexpr std::size_t kTextRoom = 4096;

// Gathers a text asked for on the command line, its lines ended as the
// system ends them.
class Text {
 public:
  // One line of the parts in turn.
  template <typename... Parts>
  void line(Parts... parts) {
    (append(parts), ...);
    append(platform::user_line_end());
  }
  // Part of a line, the rest to follow.
  void part(std::string_view text) { append(text); }
  [[nodiscard]] std::string_view text() const { return {bytes_, size_}; }
  void clear() { size_ = 0; }

 private:
  void append(std::string_view text) {
    const std::size_t taken = std::min(text.size(), kTextRoom - size_);
    std::copy_n(text.data(), taken, bytes_ + size_);
    size_ += taken;
  }
  char bytes_[kTextRoom]{};
  std::size_t size_ = 0;
};

// Made when asked for, into room of its own: nothing runs before main,
// and the program needs no library beyond the C one.
Text help;
Text version;

// A line with each '@' in it replaced by the next of `words`.
template <std::size_t Count>
void fill_line(Text& text, std::string_view line, const std::string_view (&words)[Count],
               std::size_t& next) {
  for (std::size_t at = line.find('@'); at != std::string_view::npos; at = line.find('@')) {
    text.part(line.substr(0, at));
    text.part(words[next++]);
    line.remove_prefix(at + 1);
  }
  text.line(line);
}

void compose_help() {
  help.clear();
  const bool slash = platform::slash_question_asks_for_help();
  const bool console = platform::console_ends_input_with_ctrl_z();
  help.line(kUsage);
  if (slash) {
    help.line(kUsageSlash);
  }
  for (const std::string_view line : kAbout) {
    help.line(line);
  }
  const std::string_view device[] = {console ? "the console" : "a terminal"};
  std::size_t next = 0;
  for (const std::string_view line : kOptions) {
    fill_line(help, line, device, next);
  }
  help.line(slash ? kHelpOptionSlash : kHelpOption);
  help.line(kVersionOption);
  for (const std::string_view line : kAbbreviations) {
    help.line(line);
  }
  help.line(console ? kEndKeyCtrlZ : kEndKeyCtrlD);
  help.line(kInterrupt);
  const std::string_view feeding[] = {
      platform::shell_pipes_files_with_type() ? "type FILE | cyclemax" : "cyclemax < FILE",
      console ? "a console" : "a terminal"};
  next = 0;
  for (const std::string_view line : kOperands) {
    fill_line(help, line, feeding, next);
  }
  for (const std::string_view line : kRules) {
    help.line(line);
  }
  const std::string_view folder = platform::documentation_folder();
  if (folder.empty()) {
    help.line(kDocumentsBeside);
  } else {
    help.line(kDocumentsInstalled);
    help.line("  ", folder);
    for (const std::string_view line : kDocumentsUnpacked) {
      help.line(line);
    }
  }
}

// Printable ASCII as it is, all else as \xNN; the quote and the backslash
// too, so that the quoted text reads one way only. A text longer than was
// kept is marked cut.
void write_quoted(TextOutput& out, std::string_view kept, std::uint32_t size) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  out.write_char('\'');
  for (const char c : kept) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte <= 0x7E && byte != '\'' && byte != '\\') {
      out.write_char(c);
    } else {
      out.write_text("\\x");
      out.write_char(kDigits[byte >> 4U]);
      out.write_char(kDigits[byte & 0xFU]);
    }
  }
  out.write_char('\'');
  if (size > kept.size()) {
    out.write_text("...");
  }
}

void write_number(TextOutput& out, std::int64_t value) {
  char room[Width<64>::kLongestText + decimal::kScratch];
  out.write_text(
      std::string_view(room, static_cast<std::size_t>(put_decimal<64>(room, value) - room)));
}

void write_count(TextOutput& out, std::uint64_t count) {
  char room[Width<64>::kUnsignedDigits + decimal::kScratch];
  out.write_text(
      std::string_view(room, static_cast<std::size_t>(put_magnitude<64>(room, count) - room)));
}

// "cyclemax: NAME:LINE[:COLUMN]: ", NAME standard input's. A warning
// names it shorter than a stop does, so that a warning fits 80 columns at
// lines and columns below 10000 with a quoted text of up to 20 characters.
void write_place(TextOutput& out, std::string_view name, std::uint64_t line, std::uint64_t column) {
  out.write_text("cyclemax: ");
  out.write_text(name);
  out.write_char(':');
  write_count(out, line);
  if (column > 0) {
    out.write_char(':');
    write_count(out, column);
  }
  out.write_text(": ");
}

constexpr std::string_view kInput = "standard input";
constexpr std::string_view kInputInWarnings = "stdin";

// Where 16 bits do not hold what the user wrote.
constexpr std::string_view kWideTakes = "--wide takes numbers up to 64 bits";

void end_line(TextOutput& out) {
  out.write_text(platform::user_line_end());
  out.end_write();
}

void write_warning(TextOutput& out, Warnings::Kind kind, const Warnings::First& first) {
  write_place(out, kInputInWarnings, first.line(), first.column());
  out.write_text("warning: ");
  switch (kind) {
    case Warnings::Kind::split_token:
      out.write_text("a token over 255 characters is split in two");
      break;
    case Warnings::Kind::held:
      write_quoted(out, first.text(), first.text_length());
      out.write_text(" is ");
      write_number(out, first.value(0));
      out.write_text(" in 16 bits");
      end_line(out);
      out.write_text("cyclemax: note: ");
      out.write_text(kWideTakes);
      break;
    case Warnings::Kind::rest_dropped:
      write_quoted(out, first.text(), first.text_length());
      out.write_text(" dropped past the pair");
      break;
    case Warnings::Kind::second_missing:
      out.write_text("the second number is missing; 0 is taken");
      break;
    case Warnings::Kind::below_one:
      out.write_text("numbers below 1 in ");
      write_number(out, first.value(0));
      out.write_text(" to ");
      write_number(out, first.value(1));
      out.write_text(" add nothing");
      break;
  }
  end_line(out);
}

// What the count line says of the kind after "N more ", for one and for
// more than one; then the line of the last.
constexpr std::string_view kCounted[Warnings::kKinds][2] = {
    {"long token was split", "long tokens were split"},
    {"number was held in 16 bits", "numbers were held in 16 bits"},
    {"line had text dropped", "lines had text dropped"},
    {"pair lacked a second number", "pairs lacked a second number"},
    {"range reached below 1", "ranges reached below 1"},
};

constexpr Warnings::Kind kKindsInOrder[] = {
    Warnings::Kind::split_token,    Warnings::Kind::held,      Warnings::Kind::rest_dropped,
    Warnings::Kind::second_missing, Warnings::Kind::below_one,
};
static_assert(std::size(kKindsInOrder) == Warnings::kKinds);

void write_try_help(TextOutput& errors) {
  errors.write_text("Try 'cyclemax --help' for more information.");
  end_line(errors);
}

// How to give a file as standard input, in the way of the system's shells,
// quoted for them where its name needs it; nothing for a name that holds
// bytes no one types.
void write_feeding_hint(TextOutput& errors, std::string_view name) {
  const auto plain = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("._/,:@%+=-").find(c) != std::string_view::npos;
  };
  const auto printable = [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte <= 0x7E;
  };
  const bool windows = platform::shell_pipes_files_with_type();
  if (name.empty() || !std::ranges::all_of(name, printable)) {
    return;
  }
  const bool quoted = !std::ranges::all_of(name, plain);
  errors.write_text(windows ? " (type " : " (cyclemax < ");
  if (!quoted) {
    errors.write_text(name);
  } else if (windows) {
    // No Windows file name holds a double quote.
    errors.write_char('"');
    errors.write_text(name);
    errors.write_char('"');
  } else {
    // Inside single quotes only a quote needs a word of its own.
    errors.write_char('\'');
    for (const char c : name) {
      errors.write_text(c == '\'' ? std::string_view("'\\''") : std::string_view(&c, 1));
    }
    errors.write_char('\'');
  }
  errors.write_text(windows ? " | cyclemax)" : ")");
}

void write_hex8(TextOutput& out, std::uint32_t value) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  for (int shift = 28; shift >= 0; shift -= 4) {
    out.write_char(kDigits[(value >> shift) & 0xFU]);
  }
}

}  // namespace

std::string_view help_text() {
  compose_help();
  return help.text();
}

std::string_view version_text() {
  version.clear();
  for (const std::string_view line : kVersion) {
    version.line(line);
  }
  return version.text();
}

void write_unrecognized_option(TextOutput& errors, std::string_view argument,
                               std::string_view suggestion) {
  errors.write_text("cyclemax: unrecognized option '");
  errors.write_text(argument);
  errors.write_char('\'');
  end_line(errors);
  if (!suggestion.empty()) {
    errors.write_text("cyclemax: did you mean '--");
    errors.write_text(suggestion);
    errors.write_text("'?");
    end_line(errors);
  }
  write_try_help(errors);
}

void write_invalid_letter(TextOutput& errors, std::string_view letter) {
  errors.write_text("cyclemax: invalid option -- '");
  errors.write_text(letter);
  errors.write_char('\'');
  end_line(errors);
  write_try_help(errors);
}

void write_option_takes_no_value(TextOutput& errors, std::string_view name) {
  errors.write_text("cyclemax: option '--");
  errors.write_text(name);
  errors.write_text("' doesn't allow an argument");
  end_line(errors);
  write_try_help(errors);
}

void write_option_needs_value(TextOutput& errors, std::string_view name) {
  errors.write_text("cyclemax: option '--");
  errors.write_text(name);
  errors.write_text("' requires an argument");
  end_line(errors);
  write_try_help(errors);
}

void write_invalid_jobs(TextOutput& errors, std::string_view value) {
  errors.write_text("cyclemax: invalid number of jobs: ");
  write_quoted(errors, value.substr(0, FailureNote::kShownToken),
               static_cast<std::uint32_t>(value.size()));
  errors.write_text(" (give 1 to 1024)");
  end_line(errors);
  write_try_help(errors);
}

void write_option_needs_wide(TextOutput& errors, std::string_view name) {
  errors.write_text("cyclemax: option '--");
  errors.write_text(name);
  errors.write_text("' works only with --wide");
  end_line(errors);
  write_try_help(errors);
}

namespace {

// A short line put together before it is written, for its length.
class Gathered {
 public:
  void text(std::string_view text) {
    const std::size_t taken = std::min(text.size(), sizeof bytes_ - size_);
    std::copy_n(text.data(), taken, bytes_ + size_);
    size_ += taken;
  }
  void byte(char byte) { text(std::string_view(&byte, 1)); }
  void count(std::uint64_t value) {
    char room[Width<64>::kUnsignedDigits + decimal::kScratch];
    text(std::string_view(room, static_cast<std::size_t>(put_magnitude<64>(room, value) - room)));
  }
  // Two digits, as a clock shows minutes and seconds.
  void two_digits(std::uint64_t value) {
    byte(static_cast<char>('0' + value / 10));
    byte(static_cast<char>('0' + value % 10));
  }
  [[nodiscard]] std::string_view view() const { return {bytes_, size_}; }

 private:
  char bytes_[64]{};
  std::size_t size_ = 0;
};

// "12.3%".
void gather_share(Gathered& line, std::uint32_t permille) {
  line.count(permille / 10);
  line.byte('.');
  line.count(permille % 10);
  line.byte('%');
}

// A rate in three figures or so: 950, 9500, 95.0K, 9.5M.
void gather_rate(Gathered& line, std::uint64_t rate) {
  constexpr std::string_view kUnits = "KMGTPE";
  if (rate < 10000) {
    line.count(rate);
    return;
  }
  std::size_t unit = 0;
  std::uint64_t tenths = rate / 100;
  for (; tenths >= 10000; ++unit) {
    tenths /= 1000;
  }
  line.count(tenths / 10);
  line.byte('.');
  line.count(tenths % 10);
  line.byte(kUnits[unit]);
}

// "4:05", "1:04:05", or "12 days" from 100 hours on.
void gather_clock(Gathered& line, std::uint64_t seconds) {
  constexpr std::uint64_t kHour = 3600;
  if (seconds >= 100 * kHour) {
    line.count(seconds / (24 * kHour));
    line.text(" days");
    return;
  }
  if (seconds >= kHour) {
    line.count(seconds / kHour);
    line.byte(':');
    line.two_digits(seconds / 60 % 60);
  } else {
    line.count(seconds / 60);
  }
  line.byte(':');
  line.two_digits(seconds % 60);
}

// "\r", then the echo where the screen shows it.
void write_line_start(TextOutput& out, const Echo& echo) {
  out.write_char('\r');
  if (echo.shown) {
    write_number(out, echo.first);
    out.write_char(' ');
    write_number(out, echo.second);
  }
}

void write_spaces(TextOutput& out, std::size_t count) {
  for (; count > 0; --count) {
    out.write_char(' ');
  }
}

// Room cleared past what was drawn, for the "^C" a terminal shows there.
constexpr std::size_t kKeyEcho = 2;

}  // namespace

std::size_t write_progress(TextOutput& progress, const Echo& echo, std::size_t drawn,
                           std::uint32_t permille, std::uint64_t rate, std::uint64_t seconds_left) {
  Gathered line;
  line.text(" [");
  gather_share(line, permille);
  line.text(", ");
  gather_rate(line, rate);
  line.text("/s, ");
  gather_clock(line, seconds_left);
  line.text(" left]");
  write_line_start(progress, echo);
  progress.write_text(line.view());
  // What is left of a longer line drawn before goes too.
  const std::size_t length = line.view().size();
  const std::size_t left_over = drawn > length ? drawn - length : 0;
  write_spaces(progress, left_over);
  for (std::size_t back = left_over; back > 0; --back) {
    progress.write_char('\b');
  }
  progress.end_write();
  return length;
}

void write_progress_erased(TextOutput& progress, const Echo& echo, std::size_t drawn) {
  write_line_start(progress, echo);
  write_spaces(progress, drawn + kKeyEcho);
  write_line_start(progress, echo);
  progress.end_write();
}

void write_long_query_warning(TextOutput& errors, std::uint64_t line, std::uint64_t seconds) {
  constexpr std::uint64_t kMinute = 60;
  constexpr std::uint64_t kHour = 60 * kMinute;
  write_place(errors, kInputInWarnings, line, 0);
  errors.write_text("warning: this range takes about ");
  if (seconds < 2 * kHour) {
    write_count(errors, (seconds + kMinute - 1) / kMinute);
    errors.write_text(" minutes");
  } else if (seconds < 48 * kHour) {
    write_count(errors, seconds / kHour);
    errors.write_text(" hours");
  } else {
    write_count(errors, seconds / (24 * kHour));
    errors.write_text(" days");
  }
  end_line(errors);
}

void write_operands_note(TextOutput& errors, std::span<const std::string_view> shown,
                         std::size_t count) {
  errors.write_text("cyclemax: ");
  for (std::size_t at = 0; at < shown.size(); ++at) {
    if (at > 0) {
      errors.write_text(at + 1 == shown.size() && count == shown.size() ? " and " : ", ");
    }
    write_quoted(errors, shown[at].substr(0, FailureNote::kShownToken),
                 static_cast<std::uint32_t>(shown[at].size()));
  }
  if (count > shown.size()) {
    errors.write_text(" and ");
    write_count(errors, count - shown.size());
    errors.write_text(" more");
  }
  errors.write_text(count > 1 ? " are" : " is");
  errors.write_text(" not read: pairs come from standard input");
  write_feeding_hint(errors, shown[0]);
  end_line(errors);
}

void write_diagnostic(TextOutput& errors, const FailureNote& note, bool wide) {
  using Kind = FailureNote::Kind;
  switch (note.kind()) {
    case Kind::none:
      return;
    case Kind::bad_token:
    case Kind::out_of_range:
    case Kind::utf8_mark:
    case Kind::utf16_mark:
      write_place(errors, kInput, note.line(), note.column());
      if (note.kind() == Kind::utf8_mark) {
        errors.write_text(
            "the input begins with a UTF-8 byte-order mark; save it without one (as plain UTF-8 "
            "or ANSI)");
        break;
      }
      if (note.kind() == Kind::utf16_mark) {
        errors.write_text(
            "the input is UTF-16 text (it begins with a byte-order mark); save it as plain UTF-8 "
            "or ANSI");
        break;
      }
      write_quoted(errors, note.token(), note.token_length());
      errors.write_text(note.kind() == Kind::out_of_range ? " is out of range"
                                                          : " is not a number");
      if (note.kind() == Kind::out_of_range && !wide) {
        errors.write_text("; ");
        errors.write_text(kWideTakes);
      }
      // Ctrl-D, out of the habit of another system, at a console that
      // hands it over as a byte.
      if (note.token() == "\x04" && platform::console_ends_input_with_ctrl_z() &&
          platform::is_character_device(platform::standard_input())) {
        errors.write_text("; at a console the input ends with Ctrl-Z and Enter");
      }
      break;
    case Kind::input_ended:
      write_place(errors, kInput, note.line(), 0);
      errors.write_text("the input ends where a number should follow");
      break;
    case Kind::blank_line_ended:
      write_place(errors, kInput, note.line(), 0);
      errors.write_text("the input ends with a blank line, where a pair should begin");
      break;
    case Kind::read_failed:
    case Kind::write_failed:
      errors.write_text(note.kind() == Kind::write_failed ? "cyclemax: standard output: "
                                                          : "cyclemax: standard input: ");
      if (!note.cause().empty()) {
        errors.write_text(note.cause());
      } else {
        // A write that took nothing, without a failure of the system's.
        errors.write_text(note.kind() == Kind::write_failed ? "short write" : "read error");
      }
      break;
  }
  end_line(errors);
}

void write_untold_warnings(TextOutput& errors, const Warnings& warnings) {
  for (const Warnings::Kind kind : kKindsInOrder) {
    if (warnings.is_untold(kind)) {
      write_warning(errors, kind, warnings.first(kind));
    }
  }
}

namespace {

// A kind met more than once gets a count line.
bool is_counted(const Warnings& warnings, Warnings::Kind kind) { return warnings.count(kind) > 1; }

}  // namespace

void write_warning_counts(TextOutput& errors, const Warnings& warnings) {
  for (std::size_t at = 0; at < Warnings::kKinds; ++at) {
    const Warnings::Kind kind = kKindsInOrder[at];
    const std::uint64_t count = warnings.count(kind);
    if (is_counted(warnings, kind)) {
      errors.write_text("cyclemax: warning: ");
      write_count(errors, count - 1);
      errors.write_text(" more ");
      errors.write_text(kCounted[at][count > 2 ? 1 : 0]);
      errors.write_text(count > 2 ? ", the last at line " : ", at line ");
      write_count(errors, warnings.last_line(kind));
      end_line(errors);
    }
  }
}

bool has_lines_to_tell(const Warnings& warnings) {
  return warnings.untold() != 0 || std::ranges::any_of(kKindsInOrder, [&](Warnings::Kind kind) {
           return is_counted(warnings, kind);
         });
}

void write_line_end(TextOutput& errors) { end_line(errors); }

// A line that cannot be written stops the rest: every write after a
// failure does nothing.
void write_report(TextOutput& out, std::uint16_t number, std::uint32_t where,
                  std::uint32_t return_point) {
  out.write_text("Runtime error ");
  out.write_integer(number);
  out.write_text(" at 0x");
  write_hex8(out, where);
  out.write_line_end();
  out.write_text("  0x");
  write_hex8(out, where);
  out.write_line_end();
  out.write_text("  0x");
  write_hex8(out, return_point);
  out.write_line_end();
  out.write_line_end();
}

}  // namespace cyclemax::words
