// Reading a whole input file, never more of it than a stated limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "file_error.h"

namespace tvc {

// The most a MIDI file is read to: a real song is kilobytes, the largest a few MiB.
inline constexpr std::size_t kMaxMidiFileBytes = 64 << 20;

// The bytes of a file, a device or a pipe, up to `limit` bytes. Throws FileError when it
// cannot be opened or read, when it is a directory, when there is more than `limit` (found
// before anything past the limit is held) and when memory runs out.
std::vector<std::uint8_t> read_file(const std::string& path, std::size_t limit);

// The error of an input over `limit`, as read_file throws it: for bytes that come by
// another way (a page's dropped file) and meet the same limit.
FileError too_large(const std::string& path, std::size_t limit);

// "16 MiB" for 16 << 20, "1000 bytes" for 1000.
std::string size_text(std::size_t bytes);

}  // namespace tvc
