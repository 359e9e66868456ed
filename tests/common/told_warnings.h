// The warnings on standard error read back and held against the input they
// are about, from the bytes alone: each names a place that holds what it
// quotes, each kind is told once and counted once at most.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cyclemax::testing {

// The line and column of each byte: LF, CR and CR LF each end one line, and
// a line end is on the line it ends.
struct BytePlace {
  std::uint64_t line;
  std::uint64_t column;
};

inline std::vector<BytePlace> byte_places(std::string_view bytes) {
  std::vector<BytePlace> found;
  BytePlace next{1, 1};
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    found.push_back(next);
    const bool pair_start = bytes[at] == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n';
    if (bytes[at] == '\n' || (bytes[at] == '\r' && !pair_start)) {
      next = {next.line + 1, 1};
    } else {
      ++next.column;
    }
  }
  return found;
}

// The bytes a quoted text stands for; empty when the quote is not well made.
inline std::optional<std::string> unquote(std::string_view shown) {
  std::string bytes;
  for (std::size_t at = 0; at < shown.size(); ++at) {
    if (shown[at] == '\\') {
      if (at + 3 >= shown.size() || shown[at + 1] != 'x') {
        return std::nullopt;
      }
      bytes += static_cast<char>(std::stoi(std::string(shown.substr(at + 2, 2)), nullptr, 16));
      at += 3;
    } else if (shown[at] < 0x20 || shown[at] > 0x7E || shown[at] == '\'') {
      return std::nullopt;
    } else {
      bytes += shown[at];
    }
  }
  return bytes;
}

// A token's value as the input syntax reads it, with no bound (far beyond 32
// bits, some value there); empty when it is not a number.
inline std::optional<std::int64_t> token_value(std::string_view token) {
  std::size_t at = 0;
  bool negative = false;
  if (at < token.size() && (token[at] == '-' || token[at] == '+')) {
    negative = token[at++] == '-';
  }
  int base = 10;
  if (at < token.size() && (token[at] == '$' || token[at] == '%' || token[at] == '&')) {
    base = token[at] == '$' ? 16 : token[at] == '%' ? 2 : 8;
    ++at;
  }
  if (at == token.size()) {
    return std::nullopt;
  }
  std::int64_t value = 0;
  for (; at < token.size(); ++at) {
    const char c = token[at];
    const int digit = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : 99;
    if (digit >= base) {
      return std::nullopt;
    }
    // Far beyond 32 bits it stays there.
    if (value < (std::int64_t{1} << 40)) {
      value = value * base + digit;
    }
  }
  // The prefixed bases give a 32-bit pattern.
  if (base != 10 && value <= 0xFFFFFFFF) {
    value = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
  }
  return negative ? -value : value;
}

struct ToldWarnings {
  // What is wrong, or empty.
  std::string fault;
  // The first of each kind told, by the text after its place, and the
  // counts, by what they count.
  std::vector<std::string> kinds;
  std::map<std::string, std::uint64_t> counts;
  // The lines on standard error that are not warnings, in order.
  std::string rest;
  // The note on --wide followed the held number.
  bool noted_wide = false;
};

// The warnings among `errors`, whose lines end with `line_end`, held against
// `input`, the bytes the program read.
inline ToldWarnings check_told_warnings(std::string_view input, std::string_view errors,
                                        std::string_view line_end) {
  ToldWarnings told;
  const std::vector<BytePlace> places = byte_places(input);
  const std::uint64_t last_line = places.empty() ? 1 : places.back().line;
  auto fail = [&](const std::string& why, std::string_view line) {
    if (told.fault.empty()) {
      told.fault = why + ": " + std::string(line);
    }
  };
  const std::string_view place_prefix = "cyclemax: stdin:";
  const std::string_view count_prefix = "cyclemax: warning: ";
  while (!errors.empty()) {
    const std::size_t end = errors.find(line_end);
    if (end == std::string_view::npos) {
      fail("a line without its end", errors);
      break;
    }
    const std::string_view line = errors.substr(0, end);
    errors.remove_prefix(end + line_end.size());
    const std::size_t warning = line.find(": warning: ");
    if (line.starts_with(count_prefix)) {
      std::string_view counted = line.substr(count_prefix.size());
      const std::size_t space = counted.find(" more ");
      if (space == std::string_view::npos || space == 0) {
        fail("a count line", line);
        continue;
      }
      const std::uint64_t n = std::stoull(std::string(counted.substr(0, space)));
      counted.remove_prefix(space + 6);
      // One and more than one are worded apart; the kind is its first word
      // or two. The line of the last one ends it.
      const std::string kind(counted.substr(0, counted.find(' ')));
      if (n == 0 || told.counts.count(kind) != 0) {
        fail("a kind counted twice, or nothing counted", line);
      }
      const std::string_view last = n == 1 ? ", at line " : ", the last at line ";
      const std::size_t at_last = counted.rfind(last);
      if (at_last == std::string_view::npos ||
          std::stoull(std::string(counted.substr(at_last + last.size()))) > last_line) {
        fail("a count without the line of the last", line);
      }
      told.counts[kind] = n;
      continue;
    }
    // A number held in 16 bits is followed by where to hold it whole.
    const bool after_held = !told.kinds.empty() && told.kinds.back() == "held";
    if (line == "cyclemax: note: --wide takes numbers up to 64 bits") {
      if (!after_held || told.noted_wide) {
        fail("a note on --wide that follows no held number", line);
      }
      told.noted_wide = true;
      continue;
    }
    if (after_held && !told.noted_wide) {
      fail("a held number without the note on --wide", line);
    }
    if (!line.starts_with(place_prefix) || warning == std::string_view::npos) {
      told.rest.append(line).append(line_end);
      continue;
    }
    if (!told.counts.empty()) {
      fail("a first warning after the counts", line);
    }
    // The place: a line, and maybe a column.
    const std::string_view place = line.substr(place_prefix.size(), warning - place_prefix.size());
    const std::size_t colon = place.find(':');
    const std::uint64_t at_line = std::stoull(std::string(place.substr(0, colon)));
    const std::uint64_t at_column =
        colon == std::string_view::npos ? 0 : std::stoull(std::string(place.substr(colon + 1)));
    if (at_line < 1 || at_line > last_line) {
      fail("a line the input does not have", line);
    }
    std::string_view text = line.substr(warning + 11);
    std::string kind;
    if (text.starts_with("'")) {
      const std::size_t close = text.find('\'', 1);
      const std::optional<std::string> quoted =
          close == std::string_view::npos ? std::nullopt : unquote(text.substr(1, close - 1));
      if (!quoted || quoted->empty() || at_column == 0) {
        fail("a quote without its place", line);
        continue;
      }
      std::string_view after = text.substr(close + 1);
      const bool cut = after.starts_with("...");
      if (cut) {
        after.remove_prefix(3);
      }
      if (quoted->size() > 40 || (cut && quoted->size() != 40)) {
        fail("a quote cut other than at 40 bytes", line);
      }
      std::size_t at = 0;
      while (at < places.size() && (places[at].line != at_line || places[at].column != at_column)) {
        ++at;
      }
      if (at == places.size() || input.substr(at, quoted->size()) != *quoted) {
        fail("the place does not hold what is quoted", line);
        continue;
      }
      if (after.starts_with(" is ") && after.ends_with(" in 16 bits")) {
        kind = "held";
        const std::optional<std::int64_t> value = token_value(*quoted);
        const std::string held = std::string(after.substr(4, after.size() - 4 - 11));
        // A longer token is cut; the value of what is shown says nothing.
        if (!cut && (!value || (*value >= -32768 && *value <= 32767) ||
                     std::to_string(static_cast<std::int16_t>(*value)) != held)) {
          fail("a number held as another it is not", line);
        }
      } else if (after == " dropped past the pair") {
        kind = "rest";
        if (quoted->front() == ' ' || quoted->front() == '\t' ||
            (!cut && (quoted->back() == ' ' || quoted->back() == '\t'))) {
          fail("dropped text quoted with its spacing", line);
        }
      } else {
        fail("a quoted warning of no kind", line);
      }
    } else if (text == "a token over 255 characters is split in two") {
      kind = "split";
      std::size_t at = 0;
      while (at < places.size() && (places[at].line != at_line || places[at].column != at_column)) {
        ++at;
      }
      const std::string_view token = at < places.size() ? input.substr(at, 256) : "";
      if (token.size() < 256 || token.find_first_of(" \t\r\n") != std::string_view::npos) {
        fail("a token split that is not longer than 255", line);
      }
    } else if (text == "the second number is missing; 0 is taken") {
      kind = "missing";
    } else if (text.starts_with("numbers below 1 in ") && text.ends_with(" add nothing")) {
      kind = "range";
    } else {
      fail("a warning of no kind", line);
    }
    for (const std::string& seen : told.kinds) {
      if (seen == kind) {
        fail("a kind told twice in full", line);
      }
    }
    told.kinds.push_back(kind);
  }
  if (!told.kinds.empty() && told.kinds.back() == "held" && !told.noted_wide) {
    fail("a held number without the note on --wide", "");
  }
  return told;
}

}  // namespace cyclemax::testing
