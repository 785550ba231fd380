// The program bytes TVC BASIC 1.2 keeps in memory for one of midi2tvc's listings.
//
// This tokeniser knows the keywords and characters that midi2tvc's player lines and
// DATA lines use, and nothing more: it refuses any other character rather than store
// a byte that BASIC would have stored differently. tvccas stores these bytes; tvcmelody
// counts them to foretell whether a melody fits.
#pragma once

#include <cstdint>
#include <vector>

#include "listing.h"

namespace tvc {

using Bytes = std::vector<std::uint8_t>;

// BASIC keeps the program at this address; its end address tells what memory it needs.
inline constexpr unsigned kProgramAddress = 0x19EF;
// The largest program that runs. Measured on an emulated TVC 64k with BASIC 1.2, our
// player lines and 5,000 to 6,000 note groups: 42,097 bytes from 19EFh (to BE5Fh) load,
// from .cas or tape sound, and play every note; 42,242 bytes (to BEF0h) and every larger
// program stop at once with BASIC error 6. Taken to the byte with the same player lines
// and 5,807 pairs: 42,216 bytes (to BED6h) run and play their last note, 42,217 stop at
// the first READ with error 6, having no room left for the variables. (The 16-bit
// lengths of .cas and tape hold far more.)
inline constexpr std::size_t kMaxProgramBytes = 42216;

// One line record: length byte, line number (low, high), tokens, FFh.
// Throws tvc::ListingError naming the line for a character it does not know.
Bytes tokenise_line(const tvc::ListingLine& line);

// All line records, then the closing 00, whatever their size: the caller decides what
// a program over kMaxProgramBytes means.
Bytes tokenise_program(const tvc::Listing& listing);

// What tokenise_program makes of a listing of midi2tvc's form, counted without its
// text: the player lines' records and the closing 00, which every such listing has ...
std::size_t player_and_end_bytes();
// ... and the record of each data line (listing_text's layout, DataLineCounter's sizes).
std::size_t data_record_bytes(const DataLineSize& line);

}  // namespace tvc
