/*
 * Turns a program into the two blocks a tape holds: a header block with the name and program
 * header, and a data block with the program in sectors of up to 256 bytes. Both go through the
 * same block builder, which frames the sectors and adds a checksum after each. The default name
 * for the tape is made from the output's path and obeys the same character and length rules that a
 * given name is tested against.
 */
#include "tape.h"

#include <cctype>
#include <filesystem>

#include "cas.h"
#include "little_endian.h"
#include "text.h"
#include "utf8_path.h"

namespace tvccas {

namespace {

inline constexpr std::uint8_t kBlockLead = 0x00;  // sent, but not checksummed
inline constexpr std::uint8_t kBlockMagic = 0x6A;
inline constexpr std::uint8_t kHeaderBlock = 0xFF;
inline constexpr std::uint8_t kDataBlock = 0x00;
inline constexpr std::uint8_t kNonBufferedFile = 0x11;
inline constexpr std::uint8_t kNotProtected = 0x00;
inline constexpr std::uint8_t kLastSector = 0xFF;
inline constexpr std::size_t kSectorBytes = 256;

struct Sector {
  std::uint8_t number;
  Bytes bytes;  // 1 to 256
  std::uint8_t flag;
};

// The first sector's checksum runs on from the block head; every later one starts afresh.
Bytes block(std::uint8_t type, const std::vector<Sector>& sectors) {
  Bytes out{kBlockLead, kBlockMagic, type, kNonBufferedFile, kNotProtected,
            static_cast<std::uint8_t>(sectors.size())};
  // Skips the lead byte at index 0.
  std::size_t checked_from = 1;
  for (const Sector& sector : sectors) {
    out.push_back(sector.number);
    out.push_back(static_cast<std::uint8_t>(sector.bytes.size() & 0xFF));  // 00 for 256
    out.insert(out.end(), sector.bytes.begin(), sector.bytes.end());
    out.push_back(sector.flag);
    TapeChecksum checksum;
    // Covers the sector's number, size, bytes and flag, and for the first sector the block head
    // after the lead byte as well.
    checksum.add(Bytes(out.begin() + static_cast<std::ptrdiff_t>(checked_from), out.end()));
    tvc::put_le16(out, checksum.value());
    // Set after the checksum is appended, so its two bytes stay out of the next sector's sum.
    checked_from = out.size();
  }
  return out;
}

Bytes header_sector_bytes(std::size_t program_length, std::string_view name, bool autorun) {
  // The length goes before the name: "AB" gives 02 41 42, then the 16 header bytes.
  Bytes bytes{static_cast<std::uint8_t>(name.size())};
  bytes.insert(bytes.end(), name.begin(), name.end());
  const Bytes header = program_header(program_length, autorun);
  bytes.insert(bytes.end(), header.begin(), header.end());
  return bytes;
}

// Sectors are numbered from 1, and only the last is flagged: 600 bytes give sectors of 256, 256
// and 88, the third with FFh. The number and the block's count are single bytes, so at most 255
// sectors fit. An empty program gives none.
std::vector<Sector> data_sectors(const Bytes& program) {
  std::vector<Sector> sectors;
  for (std::size_t at = 0; at < program.size(); at += kSectorBytes) {
    const std::size_t end = std::min(at + kSectorBytes, program.size());
    sectors.push_back({static_cast<std::uint8_t>(sectors.size() + 1),
                       Bytes(program.begin() + static_cast<std::ptrdiff_t>(at),
                             program.begin() + static_cast<std::ptrdiff_t>(end)),
                       static_cast<std::uint8_t>(end == program.size() ? kLastSector : 0)});
  }
  return sectors;
}

bool is_tape_character(char c) { return c >= 0x20 && c <= 0x7E && c != '"'; }

}  // namespace

void TapeChecksum::add(std::uint8_t byte) {
  for (int bit = 0; bit < 8; ++bit) {
    const bool sent = (byte >> bit) & 1;
    const bool top = value_ & 0x8000;
    // A CRC with polynomial 1021h, taking the lowest bit of each byte first. The XOR comes before
    // the shift, so 0810h becomes 1020h and the OR adds the last 1: from 0000h, a 1 bit gives
    // 1021h.
    value_ = sent != top ? static_cast<std::uint16_t>(((value_ ^ 0x0810) << 1) | 1)
                         : static_cast<std::uint16_t>(value_ << 1);
  }
}

void TapeChecksum::add(const Bytes& bytes) {
  for (std::uint8_t byte : bytes) add(byte);
}

TapeBlocks tape_blocks(const Bytes& program, std::string_view name, bool autorun) {
  // The header's single sector is number 0 with flag 0, while data sectors count from 1.
  return {block(kHeaderBlock, {{0, header_sector_bytes(program.size(), name, autorun), 0}}),
          block(kDataBlock, data_sectors(program))};
}

// An empty name passes.
bool is_tape_name(std::string_view name) {
  if (name.size() > kMaxTapeName) return false;
  for (char c : name) {
    if (!is_tape_character(c)) return false;
  }
  return true;
}

std::string default_tape_name(const std::string& output_path) {
  // The name is UTF-8 on every system, so it goes into std::filesystem as such.
  const std::u8string stem = tvc::utf8_path(output_path).stem().u8string();
  std::string name;
  for (char c : tvc::plain_ascii(std::string_view(reinterpret_cast<const char*>(stem.data()), stem.size()), "")) {
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Characters the tape cannot take are dropped, and dropped ones do not count towards the
    // limit.
    if (is_tape_character(upper) && name.size() < kMaxTapeName) name += upper;
  }
  // A blank at either end would not show in the TVC's listing of the tape.
  while (!name.empty() && name.back() == ' ') name.pop_back();
  // Blanks are trimmed after the cut to length, since the cut itself can leave one at the end. The
  // stem " my song " becomes "MY SONG".
  name.erase(0, name.find_first_not_of(' ') == std::string::npos ? name.size() : name.find_first_not_of(' '));
  return name.empty() ? "TVCSOUND" : name;
}

}  // namespace tvccas
