// Inputs taken as other than they read, with the answers, status and lines
// on standard error they give: one table for every way the program is run.
#pragma once

#include <string>
#include <vector>

#include "expected_report.h"
#include "run_binary.h"

namespace cyclemax::testing::warned {

using namespace std::string_literals;

inline constexpr const char* kRead = "00401020";
inline constexpr const char* kEcho = "00401030";

// A line on standard error, ended as the system's own tools end theirs.
inline std::string said(const std::string& text) {
  return "cyclemax: " + text + (under_wine() ? "\r\n" : "\n");
}

// A warning on standard error: its place and its text.
inline std::string warned(const std::string& place, const std::string& text) {
  return said("stdin:" + place + ": warning: " + text);
}
inline std::string held(const std::string& place, const std::string& token,
                        const std::string& value) {
  return warned(place, "'" + token + "' is " + value + " in 16 bits") +
         said("note: --wide takes numbers up to 64 bits");
}
inline std::string dropped(const std::string& place, const std::string& text) {
  return warned(place, "'" + text + "' dropped past the pair");
}
inline std::string below_one(const std::string& line, const std::string& low,
                             const std::string& high) {
  return warned(line, "numbers below 1 in " + low + " to " + high + " add nothing");
}
inline std::string second_missing(const std::string& line) {
  return warned(line, "the second number is missing; 0 is taken");
}
inline std::string split(const std::string& place) {
  return warned(place, "a token over 255 characters is split in two");
}
inline std::string counted(const std::string& text) { return said("warning: " + text); }

inline std::string repeated(const std::string& text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) {
    all += text;
  }
  return all;
}

struct WarnedCase {
  const char* name;
  std::string input;
  std::string output;
  int status;
  std::string errors;
};

// Inputs taken as other than they read: the answers and the status are what
// they always were, and standard error tells each kind once, where it is met,
// and then how many more there were.
inline std::vector<WarnedCase> warned_cases() {
  const std::string in = "standard input:";
  const std::string zeros(260, '0');
  // 252 bytes: the token after "5 " lies across the first refill.
  const std::string up_to_refill = "1 2\n" + std::string(248, ' ');
  std::string wrapped_pairs;
  std::string wrapped_answers;
  for (int i = 0; i < 100000; ++i) {
    wrapped_pairs += "1 1000000\n";
    wrapped_answers += "1 16960 276\r\n";
  }
  return {
      {"a last line with one number", "1 10\n100 200\n201\n",
       "1 10 20\r\n100 200 125\r\n201 0 125\r\n", 0, second_missing("3")},
      {"a number beyond 16 bits", "1 100000", "1 -31072 1\r\n", 0, held("1:3", "100000", "-31072")},
      // $FFFFFFFF is written as its 32-bit pattern, -1: below 1, as written.
      {"a prefixed number beyond 16 bits, and one that is its 32-bit pattern",
       "$FFFF 5\n$FFFFFFFF 6\n", "-1 5 8\r\n-1 6 9\r\n", 0,
       held("1:1", "$FFFF", "-1") + below_one("2", "-1", "6")},
      {"text after a pair", "1 10 junk\n1 000 2 000\n", "1 10 20\r\n1 0 1\r\n", 0,
       dropped("1:6", "junk") + below_one("2", "0", "1") +
           counted("1 more line had text dropped, at line 2")},
      {"text after a pair, with its spacing and odd bytes", "1 10 \t x\\y' \x01 \t\r\n",
       "1 10 20\r\n", 0, dropped("1:8", "x\\x5Cy\\x27 \\x01")},
      {"ranges that reach below 1", "1 -5\n-7 3\n", "1 -5 1\r\n-7 3 8\r\n", 0,
       below_one("1", "-5", "1") + counted("1 more range reached below 1, at line 2")},
      {"every kind", "70000 5 junk\n3 " + zeros + "\n4\n", "4464 5 238\r\n3 0 8\r\n4 0 8\r\n", 0,
       held("1:1", "70000", "4464") + dropped("1:9", "junk") + split("2:3") +
           below_one("2", "0", "3") + second_missing("3") +
           counted("1 more line had text dropped, at line 2")},
      {"warned token across the buffer's edge", up_to_refill + "5 100000 x\n",
       "1 2 2\r\n5 -31072 8\r\n", 0, held("2:251", "100000", "-31072") + dropped("2:258", "x")},
      {"dropped text across the buffer's edge", "1 2\n" + std::string(246, ' ') + "5 6 abcdef\n",
       "1 2 2\r\n5 6 9\r\n", 0, dropped("2:251", "abcdef")},
      // Kept up to 40 bytes, the cut marked.
      {"long text dropped", "1 2 " + std::string(60, 'y') + " z\n", "1 2 2\r\n", 0,
       warned("1:5", "'" + std::string(40, 'y') + "'... dropped past the pair")},
      // The way of any token (more whitespace, a sign, a leading zero)
      // echoes what it holds too, never what was typed.
      {"held in 16 bits the long way",
       "  32768  32767\n+5 -32768\n  -32769 0032767\n\t 32768 +32767\n  -1 -0\n+1 01\n",
       "-32768 32767 308\r\n5 -32768 8\r\n32767 32767 130\r\n-32768 32767 308\r\n-1 0 1\r\n1 1 "
       "1\r\n",
       0,
       held("1:3", "32768", "-32768") + below_one("2", "-32768", "5") +
           counted("2 more numbers were held in 16 bits, the last at line 4") +
           counted("2 more ranges reached below 1, the last at line 5")},
      // Told before its answer even when it is the one warning of the run.
      {"a split token alone", "$" + std::string(253, '0') + "15\n", "1 5 8\r\n", 0, split("1:1")},
      {"split tokens counted", repeated("$" + std::string(253, '0') + "15\n", 3),
       repeated("1 5 8\r\n", 3), 0,
       split("1:1") + counted("2 more long tokens were split, the last at line 3")},
      {"a plain five-digit number beyond 16 bits", "1 32768\n", "1 -32768 1\r\n", 0,
       held("1:3", "32768", "-32768")},
      {"a range from 0", "0 10\n", "0 10 20\r\n", 0, below_one("1", "0", "10")},
      // One warning for one cause: a number 16 bits hold below 1 is not
      // warned of again as below 1, nor the 0 taken for a missing number;
      // a number written below 1 is, beside a number held as another.
      {"numbers held below 1", "1 40000\n40000 50000\n", "1 -25536 1\r\n-25536 -15536 1\r\n", 0,
       held("1:3", "40000", "-25536") +
           counted("2 more numbers were held in 16 bits, the last at line 2")},
      {"a number written below 1 beside one held", "-5 40000\n", "-5 -25536 1\r\n", 0,
       held("1:4", "40000", "-25536") + below_one("1", "-25536", "-5")},
      {"a lone last number below 1", "1 10\n-7\n", "1 10 20\r\n-7 0 1\r\n", 0,
       second_missing("2") + below_one("2", "-7", "0")},
      {"a long text after a pair", "1 10 " + std::string(50, 'x') + "\n", "1 10 20\r\n", 0,
       warned("1:6", "'" + std::string(40, 'x') + "'... dropped past the pair")},
      {"100,000 wrapped pairs", wrapped_pairs, wrapped_answers, 0,
       held("1:3", "1000000", "16960") +
           counted("99999 more numbers were held in 16 bits, the last at line 100000")},
      // At a stop too, the counts come before the line that says why.
      {"counts at a stop", "1 100000\n1 100000\nx\n",
       "1 -31072 1\r\n1 -31072 1\r\n" + expected_report(106, kRead), 106,
       held("1:3", "100000", "-31072") + counted("1 more number was held in 16 bits, at line 2") +
           said(in + "3:1: 'x' is not a number")},
      // A failed read names no number: the 0 the first read took from the
      // blank line is no pair's second number.
      {"a blank line after the last pair", "1 10\r\n100 200\r\n\r\n",
       "1 10 20\r\n100 200 125\r\n" + expected_report(106, kRead), 106,
       said(in + "3: the input ends with a blank line, where a pair should begin")},
      {"whitespace after the last pair", "1 10\n \t ", "1 10 20\r\n" + expected_report(106, kRead),
       106, said(in + "2: the input ends with a blank line, where a pair should begin")},
      {"a number missing at the very end", "1 10\n201", "1 10 20\r\n" + expected_report(106, kRead),
       106, said(in + "2: the input ends where a number should follow")},
      {"a decimal number beyond 32 bits", "1 99999999999\n", expected_report(106, kRead), 106,
       said(in + "1:3: '99999999999' is out of range; --wide takes numbers up to 64 bits")},
      {"a number with a plus sign beyond 32 bits", "+2147483648 1\n", expected_report(106, kRead),
       106, said(in + "1:1: '+2147483648' is out of range; --wide takes numbers up to 64 bits")},
      {"an octal number beyond 32 bits", "1 &40000000000\n", expected_report(106, kRead), 106,
       said(in + "1:3: '&40000000000' is out of range; --wide takes numbers up to 64 bits")},
      {"a prefixed number beyond 32 bits", "1 10\n-$100000000 1\n",
       "1 10 20\r\n" + expected_report(106, kRead), 106,
       said(in + "2:1: '-$100000000' is out of range; --wide takes numbers up to 64 bits")},
      {"a UTF-8 byte-order mark",
       "\xEF\xBB\xBF"
       "1 10\r\n",
       expected_report(106, kRead), 106,
       said(in + "1:1: the input begins with a UTF-8 byte-order mark; save it without one (as "
                 "plain UTF-8 or ANSI)")},
      {"UTF-16 text, little-endian",
       "\xFF\xFE"
       "1\0 \0"
       "1\0"
       "0\0\r\0\n\0"s,
       expected_report(106, kRead), 106,
       said(in + "1:1: the input is UTF-16 text (it begins with a byte-order mark); save it as "
                 "plain UTF-8 or ANSI")},
      {"UTF-16 text, big-endian",
       "\xFE\xFF\0"
       "1\0 \0"
       "1\0"
       "0"s,
       expected_report(106, kRead), 106,
       said(in + "1:1: the input is UTF-16 text (it begins with a byte-order mark); save it as "
                 "plain UTF-8 or ANSI")},
      // Only at the start is a mark one.
      {"a mark after the first token",
       "1 \xEF\xBB\xBF"
       "2\n",
       expected_report(106, kRead), 106, said(in + "1:3: '\\xEF\\xBB\\xBF2' is not a number")},
      {"a mark later on",
       "1 10\n\xEF\xBB\xBF"
       "1 2\n",
       "1 10 20\r\n" + expected_report(106, kRead), 106,
       said(in + "2:1: '\\xEF\\xBB\\xBF1' is not a number")},
  };
}

}  // namespace cyclemax::testing::warned
