#include "cas.h"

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
  tvc::put_le16(header, static_cast<std::uint16_t>(file_length / kBlockBytes));
  tvc::put_le16(header, static_cast<std::uint16_t>(file_length % kBlockBytes));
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

}  // namespace tvccas
