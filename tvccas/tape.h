// The program as the TVC's BASIC 1.2 ROM saves it to tape, and as audio to play into
// the TVC's cassette input.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tokenise.h"

namespace tvccas {

using tvc::Bytes;

inline constexpr std::size_t kMaxTapeName = 16;

// The ROM's 16-bit block checksum, fed one byte at a time, least significant bit first.
class TapeChecksum {
 public:
  explicit TapeChecksum(std::uint16_t start = 0) : value_(start) {}
  void add(std::uint8_t byte);
  void add(const Bytes& bytes);
  std::uint16_t value() const { return value_; }

 private:
  std::uint16_t value_;
};

// The two blocks of a saved program, each from its leading 00 to its last checksum.
struct TapeBlocks {
  Bytes header;  // the name and the program header the .cas holds too
  Bytes data;    // the program bytes in sectors of 256
};

// Both blocks from the program bytes of tokenise_program. The name must pass
// is_tape_name.
TapeBlocks tape_blocks(const Bytes& program, std::string_view name, bool autorun);

// A name the TVC can show and LOAD "NAME" can ask for: at most 16 printable ASCII
// characters, no double quote.
bool is_tape_name(std::string_view name);
// The output file's name without its extension, upper case, cut to 16 characters of
// those is_tape_name allows, accented letters as their plain ones ("Árvíztűrő" ->
// "ARVIZTURO", "ß" -> "SS"), without blanks at its ends; "TVCSOUND" when nothing of the
// name is left (a name in Japanese).
std::string default_tape_name(const std::string& output_path);

inline constexpr unsigned kTapeSampleRate = 44100;

// The blocks as a 16-bit mono WAV file with the leaders, syncs and pauses the ROM's
// loader expects.
Bytes tape_wav(const TapeBlocks& blocks);
// How long the WAV file plays.
double wav_seconds(const Bytes& wav);

}  // namespace tvccas
