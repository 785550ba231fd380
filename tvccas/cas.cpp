#include "cas.h"

namespace tvccas {

namespace {

inline constexpr std::uint8_t kNonBufferedFile = 0x11;
inline constexpr std::uint8_t kBasicProgram = 0x01;
inline constexpr std::uint8_t kAutorun = 0xFF;
inline constexpr std::size_t kBlockBytes = 128;

void put_le16(Bytes& out, std::size_t at, std::size_t value) {
  out[at] = static_cast<std::uint8_t>(value & 0xFF);
  out[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

// Tape converters take the program's length from the count of 128-byte blocks and
// the bytes left over, so both count the whole file, header included.
Bytes file_header(std::size_t file_length) {
  Bytes header(kFileHeaderBytes, 0);
  header[0] = kNonBufferedFile;
  put_le16(header, 2, file_length / kBlockBytes);
  put_le16(header, 4, file_length % kBlockBytes);
  return header;
}

}  // namespace

Bytes program_header(std::size_t program_length, bool autorun) {
  Bytes header(kProgramHeaderBytes, 0);
  header[1] = kBasicProgram;
  put_le16(header, 2, program_length);
  header[4] = autorun ? kAutorun : 0;
  return header;
}

Bytes cas_file(const Bytes& program, bool autorun) {
  Bytes file = file_header(kCasHeaderBytes + program.size());
  const Bytes header = program_header(program.size(), autorun);
  file.insert(file.end(), header.begin(), header.end());
  file.insert(file.end(), program.begin(), program.end());
  return file;
}

}  // namespace tvccas
