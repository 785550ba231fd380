// The program bytes TVC BASIC 1.2 keeps in memory for one of midi2tvc's listings.
//
// This tokeniser knows the keywords and characters that midi2tvc's player lines and
// DATA lines use, and nothing more: it refuses any other character rather than store
// a byte that BASIC would have stored differently.
#pragma once

#include <cstdint>
#include <vector>

#include "listing.h"

namespace tvccas {

using Bytes = std::vector<std::uint8_t>;

// BASIC keeps the program at this address; its end address tells what memory it needs.
inline constexpr unsigned kProgramAddress = 0x19EF;
// Past this the program would run beyond the top of the Z80's 64 KB, and the 16-bit
// length fields of the .cas header and of the tape could not hold it either.
inline constexpr std::size_t kMaxProgramBytes = 0x10000 - kProgramAddress;

// One line record: length byte, line number (low, high), tokens, FFh.
// Throws tvc::ListingError naming the line for a character it does not know.
Bytes tokenise_line(const tvc::ListingLine& line);

// All line records, then the closing 00. Throws std::length_error when the program
// is larger than kMaxProgramBytes.
Bytes tokenise_program(const tvc::Listing& listing);

}  // namespace tvccas
