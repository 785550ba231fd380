// The .cas file that TVC emulators load: a 128-byte file header, the 16-byte program
// header, then the program bytes.
#pragma once

#include <string>
#include <string_view>

#include "tokenise.h"

namespace tvccas {

using tvc::Bytes;

inline constexpr std::size_t kFileHeaderBytes = 128;
inline constexpr std::size_t kProgramHeaderBytes = 16;
inline constexpr std::size_t kCasHeaderBytes = kFileHeaderBytes + kProgramHeaderBytes;

// 00, type 01 (BASIC), the program's length (low, high), the autorun flag (FFh or 00),
// then zeros. The .cas file and the tape's header block carry these same 16 bytes.
Bytes program_header(std::size_t program_length, bool autorun);

// The whole .cas file for the program bytes of tokenise_program.
Bytes cas_file(const Bytes& program, bool autorun);

// "19EFh": an address as the reports give it.
std::string hex_address(unsigned address);

// Throws std::length_error for a program (of so many bytes) larger than a TVC 64k runs, which the TVC would
// load and stop at once with error 6; the message ends with the advice "make the melody
// shorter (SHORTER)".
void check_program_fits(std::size_t program_bytes, std::string_view shorter);

}  // namespace tvccas
