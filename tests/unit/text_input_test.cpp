#include "streams/text_input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "fake_platform.h"
#include "streams/failure_note.h"

namespace cyclemax {
namespace {

// A run of operations on one input: 'i' read_integer, 'l' skip_line,
// 'e' at_end (1 for true), 'p' read_pair. Each 'i' and 'e' adds its
// result, each 'p' its two numbers.
struct InputCase {
  const char* name;
  std::vector<fake::Read> reads;
  bool console;
  const char* operations;
  std::vector<int> results;
  std::uint16_t failure;
};

std::vector<int> perform(TextInput& in, const char* operations) {
  std::vector<int> results;
  for (const char* op = operations; *op != '\0'; ++op) {
    switch (*op) {
      case 'i':
        // Bound at the default width: the value holds in 32 bits.
        results.push_back(static_cast<int>(in.read_integer()));
        break;
      case 'l':
        in.skip_line();
        break;
      case 'e':
        results.push_back(in.at_end() ? 1 : 0);
        break;
      case 'p': {
        const auto [first, second] = in.read_pair();
        results.insert(results.end(), {first, second});
        break;
      }
      default:
        ADD_FAILURE() << "unknown operation " << *op;
    }
  }
  return results;
}

// 255 bytes of padding, so the next byte is the last of a 256-byte refill.
std::string pad_to_255(const std::string& start) {
  return start + std::string(255 - start.size(), ' ');
}

TEST(TextInput, ReadsTokensLinesAndTheEnd) {
  const InputCase cases[] = {
      {"number without line end", {{"5"}}, false, "ie", {5, 1}, 0},
      {"pair split over lines", {{"1\n10\n"}}, false, "iile", {1, 10, 1}, 0},
      {"rest of the line is discarded", {{"1 10 7 8\n3 4\n"}}, false, "iilii", {1, 10, 3, 4}, 0},
      {"empty input", {}, false, "e", {1}, 0},
      {"empty input then a read", {}, false, "i", {0}, kInvalidNumber},
      {"whitespace only", {{" \t\r\n "}}, false, "eii", {0, 0, 0}, kInvalidNumber},
      {"mark first",
       {{"\x1A"
         "1 2\n"}},
       false,
       "e",
       {1},
       0},
      {"mark mid-input",
       {{"1 2\n\x1A"
         "3 4\n"}},
       false,
       "eiile",
       {0, 1, 2, 1},
       0},
      // After a failure every operation does nothing: the end test says the
      // input has ended.
      {"bad token", {{"1 x\n"}}, false, "iie", {1, 0, 1}, kInvalidNumber},
      // 0x1A ends the input only as the next byte of an end test; elsewhere
      // it is a token byte like NUL, and neither is whitespace.
      {"mark after the second number",
       {{"1 10 \x1A"
         "9\n2 3\n"}},
       false,
       "iileiile",
       {1, 10, 0, 2, 3, 1},
       0},
      {"mark behind whitespace is no end",
       {{" \x1A"
         "1 2\n"}},
       false,
       "ei",
       {0, 0},
       kInvalidNumber},
      {"mark right after a number", {{"1 10\x1A\n"}}, false, "ii", {1, 0}, kInvalidNumber},
      {"NUL inside a token",
       {{std::string("1\0"
                     "2 3\n",
                     5)}},
       false,
       "i",
       {0},
       kInvalidNumber},
      {"NUL between numbers", {{std::string("1 \0 2\n", 6)}}, false, "ii", {1, 0}, kInvalidNumber},
      {"form feed is no whitespace", {{"1\f10\n"}}, false, "i", {0}, kInvalidNumber},
      {"vertical tab is no whitespace", {{"1\v10\n"}}, false, "i", {0}, kInvalidNumber},
      {"a failed read stops everything", {{"", 161}}, false, "eii", {1, 0, 0}, 161},
      // A console read that fails after part of a line: that failure is the
      // one kept, whatever the rest of the statement meets.
      {"console fails in the rest of a line", {{"1 2 junk"}, {"", 161}}, true, "iil", {1, 2}, 161},
      {"console fails after a bad token", {{"1 x"}, {"", 161}}, true, "ii", {1, 0}, 161},
      {"a failure keeps the bytes gathered before it",
       {{"7 8\n"}, {"", 5}},
       false,
       "eii",
       {0, 0, 0},
       5},
      // Line ends: LF, lone CR and CR LF each end exactly one line.
      {"line ends", {{"1 2\r\n3 4\r5 6\n7 8"}}, false, "iiliiliilii", {1, 2, 3, 4, 5, 6, 7, 8}, 0},
      {"skip_line eats one line each", {{"1\r\n2\r3\n4"}}, false, "llli", {4}, 0},
      {"last line without line end", {{"1 2 junk"}}, false, "iile", {1, 2, 1}, 0},
      // Refill boundaries: a console hands over one chunk per read, and a pipe
      // breaks only at 256 bytes.
      {"console CR LF split over two reads",
       {{"1 2\r"}, {"\n"}, {"7 8\n"}, {"9 9\n"}},
       true,
       "iilli",
       {1, 2, 9},
       0},
      {"pipe CR LF split at 256 bytes",
       {{pad_to_255("1 2") + "\r"}, {"\n7 8\n9 9\n"}},
       false,
       "iilli",
       {1, 2, 9},
       0},
      {"console token split over two reads", {{"$1"}, {"F\n"}}, true, "i", {31}, 0},
      {"pipe chunks gathered into one refill", {{"1"}, {"2"}, {" 3"}}, false, "ii", {12, 3}, 0},
      // Tokens longer than 255 characters are cut; the rest starts the next.
      {"token of 300 characters", {{std::string(297, '0') + "123\n"}}, false, "ii", {0, 123}, 0},
      {"token of 255 characters", {{std::string(254, '0') + "7 9\n"}}, false, "ii", {7, 9}, 0},
      {"token of 256 characters", {{std::string(255, '0') + "7 9\n"}}, false, "ii", {0, 7}, 0},
      {"token of 300 digits fails", {{std::string(300, '9')}}, false, "i", {0}, kInvalidNumber},
      // Once a token fails, the rest of the statement, and any after it,
      // takes nothing and yields 0.
      {"bad first number of a pair", {{"x 5\n7 8\n"}}, false, "pp", {0, 0, 0, 0}, kInvalidNumber},
      {"bad second number of a pair", {{"5 x\n7 8\n"}}, false, "pp", {5, 0, 0, 0}, kInvalidNumber},
      // A file that grows after its end: the whitespace that ran into the
      // end began a pair, and the input ended there.
      {"bytes after the end of a pair's whitespace",
       {{"1 2\n" + std::string(252, ' ')}, {""}, {"7 8\n"}},
       false,
       "pp",
       {1, 2, 0, 0},
       kInvalidNumber},
  };
  for (const InputCase& c : cases) {
    fake::reset();
    fake::script_input(c.reads, c.console);
    IoResult result;
    TextInput in;
    in.bind(platform::standard_input(), result);
    EXPECT_EQ(perform(in, c.operations), c.results) << c.name;
    EXPECT_EQ(result.number(), c.failure) << c.name;
  }
}

// A number asked for before any byte: the note names line 1, the line the
// input would have started.
// A number beyond 16 bits is held as another and noted, unless the input
// is bound wide, where 64 bits hold it as written.
TEST(TextInput, NumbersBeyondSixteenBitsAreHeldUnlessWide) {
  for (const bool wide : {false, true}) {
    fake::reset();
    fake::script_input({{"70000 4294967296\n"}}, false);
    IoResult result;
    TextInput in;
    if (wide) {
      in.bind(platform::standard_input(), result, kRefillSize, false, true);
    } else {
      in.bind(platform::standard_input(), result);
    }
    if (wide) {
      const auto [first, second] = in.read_pair<64>();
      EXPECT_EQ(first, 70000);
      EXPECT_EQ(second, std::int64_t{4294967296});
      EXPECT_EQ(in.warnings().count(Warnings::Kind::held), 0U);
    } else {
      EXPECT_EQ(in.read_integer(), 70000);
      EXPECT_EQ(result.number(), 0);
      // The second is out of the 32-bit rule's range: the run stops.
      EXPECT_EQ(in.read_integer(), 0);
      EXPECT_EQ(result.number(), kInvalidNumber);
      EXPECT_EQ(in.warnings().count(Warnings::Kind::held), 1U);
    }
  }
}

TEST(TextInput, InputEndedBeforeAnyByteIsOnLineOne) {
  fake::reset();
  fake::script_input({}, false);
  FailureNote note;
  IoResult result{note};
  TextInput in;
  in.bind(platform::standard_input(), result);
  EXPECT_EQ(in.read_integer(), 0);
  EXPECT_EQ(result.number(), kInvalidNumber);
  EXPECT_EQ(note.kind(), FailureNote::Kind::input_ended);
  EXPECT_EQ(note.line(), 1U);
}

TEST(TextInput, ConsoleTakesOneReadPerRefill) {
  fake::reset();
  fake::script_input({{"1 10\n"}, {"2 3\n"}}, true);
  IoResult result;
  TextInput in;
  in.bind(platform::standard_input(), result);
  EXPECT_EQ(perform(in, "eiil"), (std::vector<int>{0, 1, 10}));
  // The line is answered without waiting for the next one to be typed.
  EXPECT_EQ(fake::read_requests(), std::vector<std::uint32_t>{256});
}

TEST(TextInput, PipeGathersUntilFullOrEnded) {
  fake::reset();
  fake::script_input({{"1 "}, {"10\n"}}, false);
  IoResult result;
  TextInput in;
  in.bind(platform::standard_input(), result);
  EXPECT_EQ(perform(in, "e"), std::vector<int>{0});
  EXPECT_EQ(fake::read_requests(), (std::vector<std::uint32_t>{256, 254, 251}));

  fake::reset();
  fake::script_input({{std::string(300, ' ')}}, false);
  in.bind(platform::standard_input(), result);
  in.refill();
  EXPECT_EQ(fake::bytes_read().size(), 256U);
  EXPECT_EQ(fake::read_requests(), std::vector<std::uint32_t>{256});
}

TEST(TextInput, EachBindingAsksForItsOwnRefillSize) {
  IoResult result;
  TextInput in;
  const struct {
    std::uint32_t size;
    bool single_reads;
  } bindings[] = {{kBufferedRefillSize, true}, {kRefillSize, false}, {kBufferedRefillSize, false}};
  for (const auto& binding : bindings) {
    SCOPED_TRACE(binding.size);
    fake::reset();
    fake::script_input({{"1 10\n"}}, false);
    in.bind(platform::standard_input(), result, binding.size, binding.single_reads);
    in.refill();
    EXPECT_EQ(fake::bytes_read().size(), 5U);
    std::vector<std::uint32_t> asked{binding.size};
    if (!binding.single_reads) {
      asked.push_back(binding.size - 5);
    }
    EXPECT_EQ(fake::read_requests(), asked);
  }
}

// Everything one run of operations shows a caller: what each gave, the
// failure left and the note on it, and the warnings noted. A failure ends
// nothing here: the operations after it must agree too.
struct Observed {
  std::vector<int> results;
  std::uint16_t failure = 0;
  std::vector<std::string> notes;
  bool operator==(const Observed&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Observed& seen) {
  out << "results";
  for (const int r : seen.results) {
    out << " " << r;
  }
  out << "; failure " << seen.failure << "; notes";
  for (const std::string& note : seen.notes) {
    out << " [" << note << "]";
  }
  return out;
}

std::string describe(const FailureNote& note) {
  return "failure " + std::to_string(static_cast<int>(note.kind())) + " at " +
         std::to_string(note.line()) + ":" + std::to_string(note.column()) + " '" +
         std::string(note.token()) + "' of " + std::to_string(note.token_length());
}

// What the warnings hold: how many of each kind, and where the first of
// each was, with what it kept.
void note_warnings(std::vector<std::string>& notes, const Warnings& warnings) {
  constexpr Warnings::Kind kKinds[] = {Warnings::Kind::split_token, Warnings::Kind::held,
                                       Warnings::Kind::rest_dropped, Warnings::Kind::second_missing,
                                       Warnings::Kind::below_one};
  for (const Warnings::Kind kind : kKinds) {
    const Warnings::First& first = warnings.first(kind);
    notes.push_back(std::to_string(warnings.count(kind)) + " of kind " +
                    std::to_string(static_cast<int>(kind)) + ", first at " +
                    std::to_string(first.line()) + ":" + std::to_string(first.column()) + " '" +
                    std::string(first.text()) + "' of " + std::to_string(first.text_length()) +
                    ", " + std::to_string(first.value(0)) + " " + std::to_string(first.value(1)));
  }
}

// What a refill asks for and whether it is one read, as the streams are
// bound for each way of reading.
struct Refills {
  std::uint32_t size = kRefillSize;
  bool single_reads = false;
};
constexpr Refills kGathered{};
constexpr Refills kBlocks{kBufferedRefillSize, true};
constexpr Refills kSingleReads{kRefillSize, true};

// Three lines read operation by operation, or as the query loop reads them,
// a pair at a time, with the end tests around them.
Observed observe(const std::vector<fake::Read>& reads, bool console, bool pairs,
                 Refills refills = kGathered) {
  fake::reset();
  fake::script_input(reads, console);
  FailureNote note;
  IoResult result{note};
  TextInput in;
  in.bind(platform::standard_input(), result, refills.size, refills.single_reads);
  Observed seen;
  for (const char op : std::string_view(pairs ? "epepepe" : "eiileiileiile")) {
    switch (op) {
      case 'i':
        seen.results.push_back(static_cast<int>(in.read_integer()));
        break;
      case 'l':
        in.skip_line();
        break;
      case 'p': {
        const auto [first, second] = in.read_pair();
        seen.results.insert(seen.results.end(), {first, second});
        break;
      }
      default:
        seen.results.push_back(in.at_end() ? 1 : 0);
    }
  }
  seen.failure = result.number();
  seen.notes.push_back(describe(note));
  note_warnings(seen.notes, in.warnings());
  return seen;
}

// The same bytes with every byte of `text` a read of its own at a console,
// `before` read whole first: each token then crosses a refill, and is read
// a byte at a time.
std::vector<fake::Read> byte_by_byte(const std::string& before, const std::string& text) {
  std::vector<fake::Read> reads;
  if (!before.empty()) {
    reads.push_back({before});
  }
  for (const char byte : text) {
    reads.push_back({std::string(1, byte)});
  }
  return reads;
}

// A token taken where it lies in the buffer must be the token the
// byte-at-a-time path takes, wherever the 256-byte edge falls: before it,
// inside it, on its sign or prefix, on the whitespace that ends it or on a
// line end; and on a console, wherever one read ends and the next begins.
TEST(TextInput, TokensTakenInTheBufferMatchTheByteAtATimePath) {
  const std::string long_token(255, '7');
  // At most one bad token each, and that one last: after a failure the
  // operations do nothing.
  const std::string texts[] = {
      "12345 678\n",
      "-7 +0\r\n9 9\n",
      "$1F %101 &17\n",
      "-$10 $FFFFFFFF\n",
      "999999999 1000000000 4294967295\n",
      "2147483647 -2147483648 2147483648\n",
      "1 -2147483649\n",
      "-\n",
      "+ 1\n",
      "$\n",
      "12abc\n",
      "1e3\n",
      "0x10\n",
      "1\f10\n",
      "1\v2\n",
      // The bytes just past the digits: '/' before '0', ':' after '9'.
      "1/2\n",
      "4:\n",
      ":5\n",
      std::string("1 2\n\x1A") + "3 4\n",
      std::string("1\0 2\n5 6\n", 9),
      "1 2\r\r\n3 4\n",
      "\t 5\t\r6\r\n",
      long_token + " 8\n",
      long_token + "9 8\n",
      "00000000000000000000012 3\n",
      // Where a token stops being summed on the way: nine digits and ten,
      // with and without a sign, and with leading zeros.
      "123456789 -123456789\n",
      "1234567890 -1234567890\n",
      "0000000001 +000000001\n",
      "-0 +5 -\n",
      "7\t8\r9 10\n",
      "1 2 3\n4 5\n",
      "11 22\r\n33 44\r55 66\n",
      "1\n\n2\n3 4\n",
      "65535 -32768 32768\n",
      // The short way for held numbers, and the edges of the 16-bit range
      // and of its texts: one space or tab before a token, or more.
      "32767 -32768\n",
      "-32769 32768\n",
      "65535 65536\n",
      "007 +5\n",
      "-0 0\n",
      "\t1\t2\r\n",
      "  1  2\n",
      "10000 99999\n",
      "123456789 1000000000\n",
      // Ten digits beyond 32 bits, as the first and as the second token.
      "2147483648 1\n",
      "1 4294967296\n",
      "9999999999 2\n",
      "1 2\r3 4\n",
      // The rest of a line after a pair: whatever it holds, up to the line
      // end of each kind, at the input's end or not.
      "1 2 rest of line\n3 4\n",
      "5 6 rest\r\n7 8\r\n",
      "1 2 x\ry 3 4\n",
      std::string("1 2 \0\n3 4 \0\r\n", 13),
      "1 2\n\r3 4\r\n",
      "1 2 3\r",
      "1 2\r",
      // Warned: a number missing at the end, text dropped with spacing
      // round it, a held number with text after it.
      "7\n",
      "1 2  junk  \t\n3 4\n",
      "40000 1 x\n",
  };

  for (const std::string& text : texts) {
    for (const bool pairs : {false, true}) {
      const char* const how = pairs ? "pairs, " : "operations, ";
      for (std::size_t pad = 256 - std::min<std::size_t>(256, text.size() + 2); pad <= 258; ++pad) {
        const std::string spaces(pad, ' ');
        const Observed reference = observe(byte_by_byte(spaces, text), true, pairs);
        EXPECT_EQ(observe({{spaces + text}}, false, pairs), reference)
            << how << "pipe, " << pad << " spaces, then: " << text;
      }
      const Observed reference = observe(byte_by_byte("", text), true, pairs);
      for (std::size_t split = 1; split < text.size(); ++split) {
        const std::vector<fake::Read> chunks = {{text.substr(0, split)}, {text.substr(split)}};
        EXPECT_EQ(observe(chunks, true, pairs), reference)
            << how << "console, read ends after " << split << " bytes of: " << text;
        // Any input read a read at a time, as a console is.
        EXPECT_EQ(observe(chunks, false, pairs, kSingleReads), reference)
            << how << "single reads, read ends after " << split << " bytes of: " << text;
      }
      // Refills of a block: its edge anywhere in the text.
      for (std::size_t pad =
               kBufferedRefillSize - std::min<std::size_t>(kBufferedRefillSize, text.size() + 2);
           pad <= kBufferedRefillSize + 2; ++pad) {
        const std::string spaces(pad, ' ');
        EXPECT_EQ(observe({{spaces + text}}, false, pairs, kBlocks),
                  observe(byte_by_byte(spaces, text), true, pairs))
            << how << "blocks, " << pad << " spaces, then: " << text;
      }
    }
  }
}

// Read a read at a time, an input that is no console ends where the refill
// that gathers would see it end: an empty read that such a refill would take
// after bytes of its own only ends that refill, and the input reads on.
TEST(TextInput, SingleReadsEndTheInputWhereGatheringWould) {
  const std::string rest_of_refill(kRefillSize - 4, ' ');
  const std::vector<std::vector<fake::Read>> scripts = {
      {{"1 2\n"}, {""}, {"3 4\n"}},
      {{"1 2\n" + rest_of_refill}, {""}, {"3 4\n"}},
      {{"1 "}, {"2\n" + rest_of_refill}, {""}, {"3 4\n"}},
      {{"1 2\n"}, {rest_of_refill + "  "}, {""}, {"3 4\n"}},
  };
  // What each operation gives, refilled either way.
  const auto results = [](const std::vector<fake::Read>& reads, bool single_reads) {
    fake::reset();
    fake::script_input(reads, false);
    IoResult result;
    TextInput in;
    in.bind(platform::standard_input(), result, kRefillSize, single_reads);
    std::vector<int> seen = perform(in, "eiileiile");
    seen.push_back(result.number());
    return seen;
  };
  for (const std::vector<fake::Read>& reads : scripts) {
    EXPECT_EQ(results(reads, true), results(reads, false))
        << reads.size() << " reads, the first " << reads[0].bytes.size() << " bytes";
  }
  // Where the gathering refill reads on, so does the single read.
  EXPECT_EQ(results(scripts[0], true), (std::vector<int>{0, 1, 2, 0, 3, 4, 1, 0}));
}

// A console read shorter than the one before leaves that one's bytes after
// the end of the buffer: digits and whitespace that must never pass for
// the rest of a token or for the whitespace that ends it.
TEST(TextInput, BytesLeftAfterTheEndByAnEarlierReadAreNeverTaken) {
  const std::vector<std::vector<fake::Read>> scripts = {
      {{"1 22 \n"}, {"3"}, {"4 5\n"}},
      {{"11111 22222\n"}, {"3"}, {"33 4\n"}},
      {{"-777777 8\n"}, {"-"}, {"9 1\n"}},
      {{"12 345678\n"}, {"6 7"}, {"8\n"}},
      // The byte right after the end is whitespace of the earlier read.
      {{"1 2 3 4\n"}, {"5 6"}, {"7\n"}},
  };
  for (const std::vector<fake::Read>& reads : scripts) {
    std::string text;
    for (const fake::Read& read : reads) {
      text += read.bytes;
    }
    for (const bool pairs : {false, true}) {
      EXPECT_EQ(observe(reads, true, pairs), observe(byte_by_byte("", text), true, pairs))
          << (pairs ? "pairs, " : "operations, ") << reads[0].bytes;
    }
  }
}

}  // namespace
}  // namespace cyclemax
