// What an existing file is, told from its first bytes: the kinds the companions read and
// write, so that a file of one kind is never taken for, or replaced by, another.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace tvc {

enum class FileKind {
  Missing,  // no such file, or not a regular file
  Empty,
  Song,     // a MIDI file (SMF or RIFF RMID) other than a melody
  Melody,   // a MIDI file in the one-voice form midi2tvc reads, as tvcmelody writes it
  Listing,  // a TVC BASIC listing that begins with midi2tvc's player lines, in any encoding
  Wav,
  Svg,
  Cas,
  Other,
};

// The kind of a file from its first bytes (a few hundred are enough), or for a melody its
// whole bytes: a MIDI file is a melody only when all of it is in the form.
FileKind kind_of_bytes(std::span<const std::uint8_t> head);
// The kind of the file a name leads to; Missing for a device, a FIFO or a directory.
FileKind kind_of_file(const std::string& path);
// "a MIDI song", "a WAV file": the kind as a message names it.
std::string kind_text(FileKind kind);

}  // namespace tvc
