// The report a stop writes, spelled out independently of the code that
// writes it.
#pragma once

#include <string>

namespace cyclemax::testing {

// `location` as its 8 hexadecimal digits; the return point is start-up's.
inline std::string expected_report(int number, const char* location) {
  return "Runtime error " + std::to_string(number) + " at 0x" + location + "\r\n  0x" + location +
         "\r\n  0x00401100\r\n\r\n";
}

}  // namespace cyclemax::testing
