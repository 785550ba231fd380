/*
 * Builds the bytes of a .cas file in memory and checks that a program fits the machine. cas_file
 * puts the file header, the program header and the program one after the other, and the caller
 * writes the result. The program header is a function of its own because the tape's header block
 * carries it too. The length fields are 16 bits wide and are not checked here, so
 * check_program_fits has to be called before the headers are built.
 */
#include "cas.h"

#include <cstdio>
#include <stdexcept>

#include "little_endian.h"

namespace tvccas {

namespace {

inline constexpr std::uint8_t kNonBufferedFile = 0x11;
inline constexpr std::uint8_t kBasicProgram = 0x01;
inline constexpr std::uint8_t kAutorun = 0xFF;
inline constexpr std::size_t kBlockBytes = 128;

// Tape converters take the program's length from the count of 128-byte blocks and
// the bytes left over, so both count the whole file, header included.
Bytes file_header(std::size_t file_length) {
  Bytes header{kNonBufferedFile, 0};
  // For a program of 1000 bytes the file has 1144, which is 8 blocks and 120 bytes over: the
  // fields become 08 00 and 78 00.
  tvc::put_le16(header, static_cast<std::uint16_t>(file_length / kBlockBytes));
  tvc::put_le16(header, static_cast<std::uint16_t>(file_length % kBlockBytes));
  // Fills the rest with zeros; the program header must start right after these 128 bytes.
  header.resize(kFileHeaderBytes, 0);
  return header;
}

}  // namespace

Bytes program_header(std::size_t program_length, bool autorun) {
  Bytes header{0, kBasicProgram};
  tvc::put_le16(header, static_cast<std::uint16_t>(program_length));
  header.push_back(autorun ? kAutorun : 0);
  header.resize(kProgramHeaderBytes, 0);
  return header;
}

Bytes cas_file(const Bytes& program, bool autorun) {
  Bytes file = file_header(kCasHeaderBytes + program.size());
  const Bytes header = program_header(program.size(), autorun);
  file.insert(file.end(), header.begin(), header.end());
  file.insert(file.end(), program.begin(), program.end());
  return file;
}

std::string hex_address(unsigned address) {
  char text[8];
  // Pads to four digits, so 1Ah becomes "001Ah".
  std::snprintf(text, sizeof text, "%04Xh", address);
  return text;
}

void check_program_fits(std::size_t program_bytes, std::string_view shorter) {
  // A program of exactly the maximum size is still accepted.
  if (program_bytes <= tvc::kMaxProgramBytes) return;
  const unsigned last = tvc::kProgramAddress + static_cast<unsigned>(program_bytes) - 1;
  throw std::length_error("the program takes " + std::to_string(program_bytes) + " bytes (" +
                          hex_address(tvc::kProgramAddress) + " to " + hex_address(last) + "), more than the " +
                          std::to_string(tvc::kMaxProgramBytes) +
                          " that TVC BASIC runs on a TVC 64k: make the melody shorter (" + std::string(shorter) + ")");
}

}  // namespace tvccas
