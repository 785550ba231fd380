/*
 * Decodes a tape WAV strictly, for comparison with what tvccas was asked to write. Samples become
 * runs of one sign, two opposite runs become a cycle, and neighbouring cycles of one kind are
 * gathered into a segment. read_tape checks the order of the segments and passes the bits of the
 * two data segments on as bytes. The header block must be read first, because read_data_block
 * compares the program's size with the length found there. Departures from the expected form end
 * in a TapeError.
 */
#include "demodulate.h"

#include <cstdlib>
#include <string_view>

#include "wav_read.h"

namespace tvccas::test {

namespace {

constexpr std::size_t kRate = 44100;

// The attribute lets cycle_kind end in a call to this without a return value.
[[noreturn]] void fail(const std::string& what) { throw TapeError(what); }

// Bit n moves to bit 7 - n, so 6Ah becomes 56h.
std::uint8_t reversed(std::uint8_t byte) {
  std::uint8_t out = 0;
  for (int bit = 0; bit < 8; ++bit) out = static_cast<std::uint8_t>(out | ((byte >> bit & 1) << (7 - bit)));
  return out;
}

// Turns the WAV parser's runtime_error into a TapeError, so that callers meet one type for a bad
// tape.
std::vector<int> samples_of(const Bytes& wav) {
  tvctest::Wav read;
  try {
    read = tvctest::parse_wav(std::string_view(reinterpret_cast<const char*>(wav.data()), wav.size()));
  } catch (const std::runtime_error& e) {
    fail(e.what());
  }
  if (read.sample_rate != static_cast<int>(kRate)) fail("not 44.1 kHz");
  return std::vector<int>(read.samples.begin(), read.samples.end());
}

struct Run {
  int sign;
  std::size_t length;
};

std::vector<Run> sign_runs(const std::vector<int>& samples) {
  std::vector<Run> runs;
  for (int sample : samples) {
    if (sample != 0 && std::abs(sample) != 24000) fail("a sample of level " + std::to_string(sample));
    const int sign = (sample > 0) - (sample < 0);
    // A new run starts at length 0 because the next line counts the current sample in either case.
    if (runs.empty() || runs.back().sign != sign) runs.push_back({sign, 0});
    ++runs.back().length;
  }
  return runs;
}

// The cycle lengths the loader tells apart, in samples at 44.1 kHz.
Segment::Kind cycle_kind(std::size_t first_half, std::size_t second_half, bool& bit) {
  // A cycle with an odd number of samples has halves that differ by one, as 21 = 11 + 10. Adding 1
  // instead of subtracting keeps the unsigned lengths from wrapping.
  if (first_half > second_half + 1 || second_half > first_half + 1) fail("halves of unequal length");
  const std::size_t cycle = first_half + second_half;
  // Set for each kind, but add_cycle stores it for Data alone, where a short cycle is a 1 and a
  // long one a 0.
  bit = cycle <= 18;
  // The windows allow one sample either way around 17, 21 and 24, and two around 32. Lengths
  // between them, such as 19 or 27, are refused.
  if (cycle >= 16 && cycle <= 18) return Segment::Data;
  if (cycle >= 20 && cycle <= 22) return Segment::PreSound;
  if (cycle >= 23 && cycle <= 25) return Segment::Data;
  if (cycle >= 30 && cycle <= 34) return Segment::Sync;
  fail("a cycle of " + std::to_string(cycle) + " samples");
}

// Ones and zeros share the kind Data, so a whole block becomes one segment however its bits
// alternate.
void add_cycle(std::vector<Segment>& segments, Segment::Kind kind, bool bit) {
  if (segments.empty() || segments.back().kind != kind) segments.push_back({kind, 0, {}});
  ++segments.back().count;
  if (kind == Segment::Data) segments.back().bits.push_back(bit);
}

// The first bit sent becomes bit 0: 0,1,0,1,0,1,1,0 gives 6Ah.
Bytes bytes_of(const std::vector<bool>& bits) {
  if (bits.size() % 8 != 0) fail("a block of " + std::to_string(bits.size()) + " bits");
  Bytes bytes(bits.size() / 8, 0);
  for (std::size_t i = 0; i < bits.size(); ++i)
    bytes[i / 8] = static_cast<std::uint8_t>(bytes[i / 8] | bits[i] << (i % 8));
  return bytes;
}

// A cursor over one block. It keeps a reference, so the block must outlive the reader.
class BlockReader {
 public:
  explicit BlockReader(const Bytes& block) : block_(block) {}
  std::uint8_t byte() {
    if (at_ >= block_.size()) fail("the block ends early");
    return block_[at_++];
  }
  void expect(std::uint8_t value, const std::string& what) {
    if (byte() != value) fail(what + " is wrong");
  }
  // The checksum after the bytes from `from` on; returns where the next range starts.
  std::size_t check_sum(std::size_t from) {
    // Must be computed before the two sum bytes are read, since at_ marks the end of the range.
    const std::uint16_t expected = reference_checksum(Bytes(block_.begin() + static_cast<long>(from),
                                                            block_.begin() + static_cast<long>(at_)));
    // Read in a statement of its own: the operands of | have no fixed order, and two calls in one
    // expression could swap the bytes.
    const unsigned low = byte();
    const unsigned sent = low | byte() << 8;
    if (sent != expected) fail("checksum mismatch");
    return at_;
  }
  std::size_t at() const { return at_; }
  void expect_end() const {
    if (at_ != block_.size()) fail("bytes after the block's last checksum");
  }

 private:
  const Bytes& block_;
  std::size_t at_ = 0;
};

void read_block_head(BlockReader& reader, std::uint8_t type) {
  reader.expect(0x00, "the lead byte");
  reader.expect(0x6A, "the block mark");
  reader.expect(type, "the block type");
  reader.expect(0x11, "the file type");
  reader.expect(0x00, "the protection byte");
}

}  // namespace

std::uint16_t reference_checksum(const Bytes& bytes) {
  std::uint16_t crc = 0;
  for (std::uint8_t byte : bytes) {
    // The byte enters at the top of the register. 80h reversed is 01h, giving 0100h; seven shifts
    // make it 8000h, and the eighth drops the top bit and leaves 1021h.
    crc = static_cast<std::uint16_t>(crc ^ reversed(byte) << 8);
    for (int i = 0; i < 8; ++i)
      crc = static_cast<std::uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
  }
  return crc;
}

std::vector<Segment> demodulate(const Bytes& wav) {
  const std::vector<Run> runs = sign_runs(samples_of(wav));
  std::vector<Segment> segments;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (runs[i].sign == 0) {
      segments.push_back({Segment::Silence, runs[i].length, {}});
      continue;
    }
    // Either half may come first, but its partner must follow at once with the opposite sign.
    if (i + 1 == runs.size() || runs[i + 1].sign != -runs[i].sign) fail("half a cycle");
    bool bit = false;
    const Segment::Kind kind = cycle_kind(runs[i].length, runs[i + 1].length, bit);
    add_cycle(segments, kind, bit);
    // Skips the second half; the loop's own step then moves to the next cycle.
    ++i;
  }
  return segments;
}

TapeFile read_header_block(const Bytes& block) {
  BlockReader reader(block);
  read_block_head(reader, 0xFF);
  reader.expect(0x01, "the header's sector count");
  reader.expect(0x00, "the header's sector number");
  const std::size_t size = reader.byte();
  const std::size_t name_length = reader.byte();
  // The size counts the name length byte, the name and 16 bytes of program header: "SONG" gives
  // 21.
  if (name_length > 16 || size != 17 + name_length) fail("the header's sizes disagree");
  TapeFile file;
  for (std::size_t i = 0; i < name_length; ++i) file.name += static_cast<char>(reader.byte());
  reader.expect(0x00, "the program header's first byte");
  file.type = reader.byte();
  file.length = reader.byte();
  file.length |= static_cast<std::size_t>(reader.byte()) << 8;
  const std::uint8_t autorun = reader.byte();
  if (autorun != 0x00 && autorun != 0xFF) fail("the autorun byte is neither 00 nor FF");
  file.autorun = autorun == 0xFF;
  for (int i = 0; i < 11; ++i) reader.expect(0x00, "a reserved header byte");
  reader.expect(0x00, "the header sector's flag");
  // The sum leaves out the lead byte at 0 and takes in the sector's flag.
  reader.check_sum(1);
  reader.expect_end();
  return file;
}

void read_data_block(const Bytes& block, TapeFile& file) {
  BlockReader reader(block);
  read_block_head(reader, 0x00);
  const int count = reader.byte();
  // The first sum also covers the block's head after the lead byte; each later one starts right
  // behind the sum before it.
  std::size_t checked_from = 1;
  for (int number = 1; number <= count; ++number) {
    if (reader.byte() != number) fail("sector number " + std::to_string(number) + " is wrong");
    const int size_byte = reader.byte();
    const std::size_t size = size_byte == 0 ? 256 : static_cast<std::size_t>(size_byte);
    for (std::size_t i = 0; i < size; ++i) file.program.push_back(reader.byte());
    const int flag = reader.byte();
    if (flag != (number == count ? 0xFF : 0x00)) fail("the flag of sector " + std::to_string(number));
    checked_from = reader.check_sum(checked_from);
    file.sectors.push_back({number, size_byte, flag});
  }
  reader.expect_end();
  if (file.program.size() != file.length) fail("the data's length differs from the header's");
}

TapeFile read_tape(const Bytes& wav) {
  const std::vector<Segment> segments = demodulate(wav);
  // The count is ignored for Data, whose length the block readers check. The segment is returned
  // as a copy, which lives long enough for the calls below to use its bits.
  const auto expect = [&](std::size_t index, Segment::Kind kind, std::size_t count) {
    if (index >= segments.size() || segments[index].kind != kind ||
        (kind != Segment::Data && segments[index].count != count))
      fail("segment " + std::to_string(index) + " is not what the loader expects");
    return segments[index];
  };
  expect(0, Segment::Silence, 2 * kRate);
  expect(1, Segment::PreSound, 10240);
  expect(2, Segment::Sync, 1);
  TapeFile file = read_header_block(bytes_of(expect(3, Segment::Data, 0).bits));
  expect(4, Segment::PreSound, 5);
  expect(5, Segment::Silence, kRate);
  expect(6, Segment::PreSound, 5120);
  expect(7, Segment::Sync, 1);
  read_data_block(bytes_of(expect(8, Segment::Data, 0).bits), file);
  expect(9, Segment::PreSound, 5);
  expect(10, Segment::Silence, 2 * kRate);
  if (segments.size() != 11) fail("sound after the tape's end");
  return file;
}

}  // namespace tvccas::test
