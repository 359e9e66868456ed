// The sizes of the streams, each named for what it is, in one place.
#pragma once

#include <cstdint>

namespace cyclemax {

// What one refill asks for by default: a console's typed line, and the
// gathering of a file or a pipe.
inline constexpr std::uint32_t kRefillSize = 256;
// What one refill asks for when a user trades promptness for fewer calls.
inline constexpr std::uint32_t kBufferedRefillSize = 65536;
// What an output holds of one statement before it hands the bytes on.
inline constexpr std::uint32_t kOutputBufferSize = 256;
// The answers gathered under --buffered, handed on this many at a time.
inline constexpr std::uint32_t kAnswerBlockSize = 65536;
// The longest token; longer runs of bytes are read as several.
inline constexpr std::uint32_t kMaxTokenLength = 255;

}  // namespace cyclemax
