// The whole filter on arbitrary input delivered in arbitrary chunks: it must
// end, write only answer lines and at most one report, and stop with the
// number the report names; a stop's line on standard error must point at a
// token that is there in the input, or at the line the input ended on; and
// every warning must name a place that holds what it quotes, each kind told
// once and counted once at most.
//
// Every way of reading and writing a user can ask for gives the default's
// bytes and status for the same reads; where a read fails, those ways read
// in other calls, and their answers before a stop are only the same as far
// as both go.
//
// Input layout: a first byte whose low bit makes the input a console, then
// read scripts: 0xFF and a byte (a read failing with that number, 0 taken as
// 1), 0xFE (a read of nothing), or any other byte c and the next c % 64 + 1
// bytes (one chunk of input).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"
#include "fake_platform.h"
#include "reference.h"
#include "run/standard_streams.h"
#include "streams/text_input.h"
#include "told_warnings.h"

namespace cyclemax::fuzzing {
namespace {

constexpr std::uint8_t kFailedRead = 0xFF;
constexpr std::uint8_t kEmptyRead = 0xFE;
constexpr int kMaxCycleLength = 308;

struct Script {
  bool console = false;
  std::vector<fake::Read> reads;
  std::set<std::uint16_t> errors;
};

Script decode(const std::uint8_t* data, std::size_t size) {
  Script script;
  std::size_t at = 0;
  if (size > 0) {
    script.console = (data[at++] & 1U) != 0;
  }
  while (at < size) {
    const std::uint8_t control = data[at++];
    if (control == kFailedRead) {
      const std::uint16_t error = at < size && data[at] != 0 ? data[at] : 1;
      at += at < size ? 1 : 0;
      script.reads.push_back({"", error});
      script.errors.insert(error);
    } else if (control == kEmptyRead) {
      script.reads.push_back({""});
    } else {
      const std::size_t wanted = control % 64U + 1;
      const std::size_t length = wanted < size - at ? wanted : size - at;
      script.reads.push_back({std::string(reinterpret_cast<const char*>(data + at), length)});
      at += length;
    }
  }
  return script;
}

// Only the form the output writes: no sign but '-', no prefix, no padding.
std::optional<std::int32_t> number(std::string_view text) {
  const std::optional<std::int32_t> value = convert_integer(text);
  if (!value || std::to_string(*value) != text) {
    return std::nullopt;
  }
  return value;
}

void check_answer_line(std::string_view line) {
  const std::size_t first_space = line.find(' ');
  const std::size_t second_space =
      first_space == std::string_view::npos ? first_space : line.find(' ', first_space + 1);
  require(second_space != std::string_view::npos, "an answer line has three numbers");
  const auto a = number(line.substr(0, first_space));
  const auto b = number(line.substr(first_space + 1, second_space - first_space - 1));
  const auto c = number(line.substr(second_space + 1));
  require(a && b && c, "an answer line holds plain decimal numbers");
  require(*a >= INT16_MIN && *a <= INT16_MAX && *b >= INT16_MIN && *b <= INT16_MAX,
          "the pair is held in 16 bits");
  require(*c >= 1 && *c <= kMaxCycleLength, "the answer is a cycle length");
  // Every line, so a pair answered from what earlier pairs of the run left
  // in the table is held to the same answer as the first.
  require(*c == testing::reference_answer(*a, *b), "the answer is the largest length");
}

std::string hex8(std::uint32_t value) {
  std::string text(8, '0');
  for (int i = 7; i >= 0; --i, value >>= 4) {
    text[static_cast<std::size_t>(i)] = "0123456789ABCDEF"[value & 0xFU];
  }
  return text;
}

std::string report(std::uint32_t number, Location location) {
  const std::string where = hex8(static_cast<std::uint32_t>(location));
  return "Runtime error " + std::to_string(number) + " at 0x" + where + "\r\n  0x" + where +
         "\r\n  0x" + hex8(kStartupReturnPoint) + "\r\n\r\n";
}

void check_run(const Script& script, std::string_view output, std::uint32_t status) {
  if (status != 0) {
    const bool known_number = status == kInvalidNumber || script.errors.count(status) != 0;
    require(known_number, "the status is a number the run met");
    const std::string at_read = report(status, Location::read_statement);
    const std::string at_end = report(status, Location::end_test);
    // Only a failed read can stop the run at the end test; its number may
    // be any, 106 included.
    const bool reported =
        output.ends_with(at_read) || (script.errors.count(status) != 0 && output.ends_with(at_end));
    require(reported, "a stop ends the output with its report");
    output.remove_suffix(at_read.size());
  }
  while (!output.empty()) {
    const std::size_t end = output.find("\r\n");
    require(end != std::string_view::npos, "every line ends with CR LF");
    check_answer_line(output.substr(0, end));
    output.remove_prefix(end + 2);
  }
}

void check_diagnostic(const Script& script, std::string_view all_errors, std::uint32_t status) {
  const std::string& bytes = fake::bytes_read();
  const testing::ToldWarnings told = testing::check_told_warnings(bytes, all_errors, "\n");
  if (!told.fault.empty()) {
    (void)std::fprintf(stderr, "%s\n", told.fault.c_str());
  }
  require(told.fault.empty(), "every warning names a place that holds what it quotes");
  std::string_view errors = told.rest;
  if (status == 0) {
    require(errors.empty(), "a run that ends well says nothing but warnings");
    return;
  }
  require(errors.ends_with("\n") && errors.find('\n') == errors.size() - 1, "a stop says one line");
  errors.remove_suffix(1);
  const std::string_view input = "cyclemax: standard input";
  require(errors.starts_with(input), "the line names the input");
  errors.remove_prefix(input.size());
  if (errors.starts_with(": fake error ")) {
    require(script.errors.count(status) != 0 && errors.substr(13) == std::to_string(status),
            "a failed read is told in its own words");
    return;
  }
  require(status == kInvalidNumber, "only 106 names a place");
  const std::vector<testing::BytePlace> place = testing::byte_places(bytes);
  const std::size_t colon = errors.find(':', 1);
  require(errors.starts_with(":") && colon != std::string_view::npos, "a line number follows");
  const std::uint64_t line = std::stoull(std::string(errors.substr(1, colon - 1)));
  errors.remove_prefix(colon);
  if (errors == ": the input ends where a number should follow" ||
      errors == ": the input ends with a blank line, where a pair should begin") {
    const std::uint64_t last = place.empty() ? 1 : place.back().line;
    require(line == last, "the input ended on the line named");
    return;
  }
  if (errors.ends_with("byte-order mark; save it without one (as plain UTF-8 or ANSI)")) {
    require(line == 1 && errors.starts_with(":1: ") && bytes.starts_with("\xEF\xBB\xBF"),
            "a UTF-8 mark begins the input");
    return;
  }
  if (errors.ends_with("(it begins with a byte-order mark); save it as plain UTF-8 or ANSI")) {
    require(line == 1 && errors.starts_with(":1: ") &&
                (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")),
            "a UTF-16 mark begins the input");
    return;
  }
  const std::size_t quote = errors.find(": '");
  const std::size_t end_quote = errors.rfind('\'');
  require(quote != std::string_view::npos && end_quote > quote + 2, "a quoted token follows");
  const std::uint64_t column = std::stoull(std::string(errors.substr(1, quote - 1)));
  const std::optional<std::string> shown =
      testing::unquote(errors.substr(quote + 3, end_quote - quote - 3));
  require(shown.has_value(), "the token is quoted as it should");
  const std::string& token = *shown;
  std::string_view rest = errors.substr(end_quote + 1);
  const bool cut = rest.starts_with("...");
  if (cut) {
    rest.remove_prefix(3);
  }
  const bool beyond = rest == " is out of range; --wide takes numbers up to 64 bits";
  require(beyond || rest == " is not a number", "the message ends as it should");
  // Out of range only where the token is a number of its syntax.
  require(cut || beyond == testing::token_value(token).has_value(),
          "a number beyond its range is told apart from a token that is none");
  require(cut ? token.size() == 40 : token.size() <= 255 && !token.empty(), "the token's size");
  std::size_t at = 0;
  while (at < place.size() &&
         (place[at].line != line || place[at].column != column || is_whitespace(bytes[at]))) {
    ++at;
  }
  require(at < place.size(), "the place named is in the input");
  // Where a token begins and ends is not looked at: besides whitespace, a
  // cut at its longest and an input that ends and goes on end one too.
  require(std::string_view(bytes).substr(at, token.size()) == token,
          "the token shown is the input's at that place");
}

struct Run {
  std::string output;
  std::string errors;
  std::uint32_t status = 0;
};

// One whole run, to its end, checked on its own.
Run run_filter(const Script& script, StreamModes modes) {
  static StandardStreams streams;
  fake::reset();
  fake::script_input(script.reads, script.console);
  streams.bind(modes);
  Run run;
  bool returned = false;
  try {
    streams.run_queries(0);
    returned = true;
    streams.end_normally();
  } catch (const fake::ProcessExit& exit) {
    run.status = exit.status;
    require(returned || run.status != 0, "a stop never ends with status 0");
  }
  run.output = fake::written();
  run.errors = fake::errors_written();
  check_run(script, run.output, run.status);
  check_diagnostic(script, run.errors, run.status);
  return run;
}

// The answer lines, without a report.
std::string_view answers(const Run& run) {
  std::string_view output = run.output;
  const std::size_t report = output.find("Runtime error ");
  return output.substr(0, report);
}

}  // namespace
}  // namespace cyclemax::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace cyclemax;
  using fuzzing::require;
  const fuzzing::Script script = fuzzing::decode(data, size);
  const fuzzing::Run plain = fuzzing::run_filter(script, {});
  for (const StreamModes modes : {StreamModes{.buffered = true, .line_buffered = false},
                                  StreamModes{.buffered = false, .line_buffered = true},
                                  StreamModes{.buffered = true, .line_buffered = true}}) {
    const fuzzing::Run run = fuzzing::run_filter(script, modes);
    if (script.errors.empty()) {
      require(run.output == plain.output, "each way of reading gives the default's output");
      require(run.errors == plain.errors, "each way of reading gives the default's line");
      require(run.status == plain.status, "each way of reading gives the default's status");
    } else {
      const std::string_view ours = fuzzing::answers(run);
      const std::string_view theirs = fuzzing::answers(plain);
      require(ours.starts_with(theirs) || theirs.starts_with(ours),
              "where a read fails, the answers agree as far as both go");
    }
  }
  return 0;
}
