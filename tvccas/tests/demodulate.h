// Reading a tape WAV back the way the TVC's loader does: half periods from the sign
// changes, cycles from pairs of halves, bits from the cycle lengths, and every block
// checked against its checksums.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "tokenise.h"

namespace tvccas::test {

using tvc::Bytes;

struct TapeError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The checksum as a textbook CRC-16 (polynomial 1021h, register shifted left, start 0)
// fed each byte with its bits reversed, since the tape sends the low bit first.
std::uint16_t reference_checksum(const Bytes& bytes);

struct Segment {
  enum Kind { Silence, PreSound, Sync, Data } kind;
  std::size_t count = 0;  // samples of silence, or cycles
  std::vector<bool> bits;  // Data: in the order sent
};

// Throws TapeError for a WAV that is not 44.1 kHz 16-bit mono or has a cycle of no
// known length.
std::vector<Segment> demodulate(const Bytes& wav);

struct SectorInfo {
  int number;
  int size_byte;  // as sent: 0 for 256
  int flag;
};

struct TapeFile {
  std::string name;
  int type = 0;
  bool autorun = false;
  std::size_t length = 0;  // from the header block
  Bytes program;           // from the data block
  std::vector<SectorInfo> sectors;
};

// Block bytes as sent, with their checksums checked. Throws TapeError naming the fault.
TapeFile read_header_block(const Bytes& block);
void read_data_block(const Bytes& block, TapeFile& file);

// The whole tape: silences, leaders, syncs and both blocks in the ROM's order.
TapeFile read_tape(const Bytes& wav);

}  // namespace tvccas::test
