// The narrow set of process services the streams and the stop stand on.
// Each system has one implementation file; nothing of it shows through here.
#pragma once

#include <cstdint>

namespace cyclemax::platform {

// Opaque to callers: a descriptor on one system, a kernel handle on another.
struct Handle {
  std::uintptr_t value;
};

// Done once before anything is read or written.
void prepare_process();

Handle standard_input();
Handle standard_output();

// True for an interactive device (a terminal, a console); such input is
// taken one read at a time so that a typed line is answered at once.
bool is_character_device(Handle handle);

// Reads up to `size` bytes into `buffer`. On success `count` is the number
// read, and 0 means the input has ended; on failure it returns false, `count`
// is 0 and last_error_number() tells why.
bool read_bytes(Handle handle, char* buffer, std::uint32_t size, std::uint32_t& count);

// Writes up to `size` bytes; `count` says how many went. Returns false on
// failure, with `count` 0.
bool write_bytes(Handle handle, const char* data, std::uint32_t size, std::uint32_t& count);

// The error number of the last failed read_bytes or write_bytes, already in
// the numbering the streams record.
std::uint16_t last_error_number();

// Ends the process at once: nothing is flushed or closed.
[[noreturn]] void exit_process(std::uint32_t status);

}  // namespace cyclemax::platform
