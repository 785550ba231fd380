#include "support.h"

#include <algorithm>
#include <stdexcept>

#include "listing.h"

namespace tvccas::test {

// The worked example as TVC BASIC 1.2's own tokeniser stored it.
const Bytes kExampleProgram{
    0x09, 0xdc, 0x00, 0xda, 0x20, 0x33, 0x30, 0x30, 0xff, 0x09, 0xe6, 0x00, 0xdb, 0x20, 0x47, 0xa4,
    0x49, 0xff, 0x12, 0xf0, 0x00, 0xed, 0x20, 0x47, 0x9a, 0xa2, 0x31, 0x20, 0xb5, 0x20, 0xef, 0x20,
    0x32, 0x39, 0x35, 0xff, 0x12, 0xfa, 0x00, 0xd5, 0xa0, 0x20, 0xbb, 0x20, 0x47, 0xa4, 0xc6, 0x20,
    0x32, 0xa4, 0xb3, 0x20, 0x34, 0xff, 0x12, 0x0e, 0x01, 0xd5, 0xa0, 0x20, 0xbb, 0x20, 0x47, 0xa4,
    0xc6, 0x20, 0x32, 0xa4, 0xb3, 0x20, 0x36, 0xff, 0x12, 0x18, 0x01, 0xd5, 0xa0, 0x20, 0xbb, 0x20,
    0x47, 0xa4, 0xc6, 0x20, 0x49, 0xa4, 0xb3, 0x20, 0x38, 0xff, 0x09, 0x22, 0x01, 0xef, 0x20, 0x32,
    0x33, 0x30, 0xff, 0x0b, 0x27, 0x01, 0xdd, 0x22, 0x56, 0x45, 0x47, 0x45, 0x22, 0xff, 0x2f, 0x2c,
    0x01, 0xfb, 0x20, 0x33, 0x33, 0x34, 0x39, 0x2c, 0x34, 0x2c, 0x34, 0x30, 0x39, 0x35, 0x2c, 0x32,
    0x2c, 0x33, 0x34, 0x33, 0x31, 0x2c, 0x32, 0x38, 0x2c, 0x33, 0x35, 0x30, 0x33, 0x2c, 0x39, 0x2c,
    0x34, 0x30, 0x39, 0x35, 0x2c, 0x30, 0x2c, 0x2d, 0x31, 0x2c, 0x2d, 0x31, 0xff, 0x00};


namespace {

// A data line's record is its items plus length byte, line number, DATA, the blank after
// it and the end byte; the player lines take 110 bytes, the closing 00 one more.
constexpr std::size_t kRecordOverhead = 6;
constexpr std::size_t kPlayerBytes = 110;
constexpr std::size_t kRecordsPerLine = 150;
constexpr std::size_t kMaxLastRecord = 200;

// One pair "pitch,duration" of 3 to 8 characters.
std::string pair_of_length(std::size_t length) {
  static const std::string pitches[] = {"1", "10", "100", "1000"};
  static const std::string durations[] = {"1", "10", "100"};
  const std::size_t pitch_digits = std::min<std::size_t>(length - 2, 4);
  return pitches[pitch_digits - 1] + "," + durations[length - 2 - pitch_digits];
}

// Pairs joined by commas, exactly `length` (3 or more) characters.
std::string pairs_of_length(std::size_t length) {
  std::string items;
  while (length > 16) {
    items += "1000,10,";
    length -= 8;
  }
  if (length <= 8) return items + pair_of_length(length);
  const std::size_t first = (length - 1) / 2;
  return items + pair_of_length(first) + "," + pair_of_length(length - 1 - first);
}

std::string data_line(int number, const std::string& items) {
  return std::to_string(number) + " data " + items;
}

// The last line: some pairs and the end pair, or the end pair alone.
std::string last_items(std::size_t record) {
  const std::size_t items = record - kRecordOverhead;
  if (items == 5) return "-1,-1";
  if (items < 9) throw std::invalid_argument("no last data line has this length");
  return pairs_of_length(items - 6) + ",-1,-1";
}

}  // namespace

std::string listing_of_program_size(std::size_t program_bytes) {
  std::size_t budget = program_bytes - kPlayerBytes - 1;
  std::vector<std::string> lines;
  int number = tvc::kFirstDataLine;
  while (budget > kMaxLastRecord) {
    lines.push_back(data_line(number, pairs_of_length(kRecordsPerLine - kRecordOverhead)));
    budget -= kRecordsPerLine;
    number += 10;
  }
  lines.push_back(data_line(number, last_items(budget)));
  return tvctest::listing(lines);
}

Bytes program_of(const std::string& listing) { return tvc::tokenise_program(tvc::parse_listing(listing)); }

tvctest::RunResult run_tvccas(const tvctest::TempDir& dir, const std::vector<std::string>& arguments,
                              bool as_nobody) {
  tvctest::RunOptions tvccas = tvctest::program_from_environment("TVCCAS");
  tvccas.as_nobody = as_nobody;
  return tvctest::run_in(tvccas, arguments, dir.path());
}

tvctest::RunResult run_midi2tvc(const tvctest::TempDir& dir, const std::vector<std::string>& arguments) {
  return tvctest::run_in(tvctest::program_from_environment("MIDI2TVC"), arguments, dir.path());
}

}  // namespace tvccas::test
