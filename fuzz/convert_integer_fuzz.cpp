// Any token converts to a value or fails; decimal agrees with the standard
// library; and whatever the output side writes reads back unchanged.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "check.h"
#include "fake_platform.h"
#include "streams/numbers.h"
#include "streams/sizes.h"
#include "streams/text_output.h"

namespace cyclemax::fuzzing {
namespace {

// One optional sign, then at least one digit and nothing else: "+5" passes, while "-", "" and
// "$1F" do not.
bool is_plain_decimal(std::string_view token) {
  if (!token.empty() && (token.front() == '+' || token.front() == '-')) {
    token.remove_prefix(1);
  }
  if (token.empty()) {
    return false;
  }
  for (const char c : token) {
    if (c < '0' || c > '9') {
      return false;
    }
  }
  return true;
}

void check_decimal(std::string_view token) {
  // Converted before the test for plain decimal, so tokens of every other form still run through
  // the converter.
  const std::optional<std::int32_t> value = convert_integer(token);
  if (!is_plain_decimal(token)) {
    return;
  }
  std::string_view digits = token;
  // std::from_chars takes a leading '-' but no '+', so "+7" is compared as "7".
  if (digits.front() == '+') {
    digits.remove_prefix(1);
  }
  std::int32_t expected = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), expected);
  // For 2147483648 from_chars reports an error, and the converter must then give no value.
  if (error == std::errc{} && end == digits.data() + digits.size()) {
    require(value.has_value() && *value == expected, "decimal token converts as the library does");
  } else {
    require(!value.has_value(), "decimal token beyond 32 bits fails");
  }
}

void check_round_trip(std::int32_t value) {
  // Clears what earlier inputs wrote, so that written() holds this value's text alone.
  fake::reset();
  IoResult result;
  TextOutput out;
  out.bind(platform::standard_output(), result);
  out.write_integer(value);
  out.end_write();
  require(!result.failed(), "writing a value succeeds");
  require(convert_integer(fake::written()) == value, "written text reads back");
}

}  // namespace

}  // namespace cyclemax::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace cyclemax;
  if (size > kMaxTokenLength) {
    return 0;
  }
  const std::string_view token(reinterpret_cast<const char*>(data), size);
  fuzzing::check_decimal(token);
  // The same bytes serve twice, as a token and as a number to write: 01 00 00 00 gives 1, and four
  // FF bytes give -1.
  if (size >= 4) {
    fuzzing::check_round_trip(fuzzing::little_endian_int32(data));
  }
  return 0;
}
