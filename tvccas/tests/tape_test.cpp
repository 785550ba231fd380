#include "tape.h"

#include <gtest/gtest.h>

#include "demodulate.h"
#include "support.h"

namespace tvccas {
namespace {

Bytes ascii(std::string_view text) { return Bytes(text.begin(), text.end()); }

TEST(TapeChecksum, MatchesKnownValues) {
  // CRC-16/KERMIT, the same polynomial fed low bit first, has the published check value
  // 2189h for "123456789"; this register is KERMIT's mirrored, so 9184h.
  TapeChecksum nine;
  nine.add(ascii("123456789"));
  EXPECT_EQ(nine.value(), 0x9184);
  // 01h by hand: the first bit differs from bit 15 and gives 1021h, seven shifts and one
  // more XOR on the way give 9188h.
  TapeChecksum one;
  one.add(0x01);
  EXPECT_EQ(one.value(), 0x9188);
  EXPECT_EQ(test::reference_checksum(ascii("123456789")), 0x9184);
}

TEST(TapeChecksum, RunsOnFromItsStart) {
  TapeChecksum whole;
  whole.add(ascii("123456789"));
  TapeChecksum first;
  first.add(ascii("1234"));
  TapeChecksum rest(first.value());
  rest.add(ascii("56789"));
  EXPECT_EQ(rest.value(), whole.value());
}

// The example's blocks with the checksums worked out apart from this code
// (CRC-16/XMODEM over the bit-reversed bytes).
TEST(TapeBlocks, ExampleIsGolden) {
  const TapeBlocks blocks = tape_blocks(test::kExampleProgram, "TVCSOUND", false);
  Bytes header{0x00, 0x6A, 0xFF, 0x11, 0x00, 0x01, 0x00, 0x19, 0x08, 'T', 'V', 'C', 'S', 'O', 'U', 'N', 'D',
               0x00, 0x01, 0x9E, 0x00, 0x00};
  header.insert(header.end(), 10, 0x00);
  header.insert(header.end(), {0x00, 0x00, 0x1C, 0xCD});
  EXPECT_EQ(blocks.header, header);

  Bytes data{0x00, 0x6A, 0x00, 0x11, 0x00, 0x01, 0x01, 0x9E};
  data.insert(data.end(), test::kExampleProgram.begin(), test::kExampleProgram.end());
  data.insert(data.end(), {0xFF, 0x6B, 0x8A});
  EXPECT_EQ(blocks.data, data);
}

TEST(TapeBlocks, HeaderCarriesNameAndAutorun) {
  const Bytes program = test::program_of(test::listing_of_program_size(3000));
  for (const auto& [name, autorun] : {std::pair{"", true}, std::pair{"SIXTEEN CHARS...", false}}) {
    const test::TapeFile file = test::read_header_block(tape_blocks(program, name, autorun).header);
    EXPECT_EQ(file.name, name);
    EXPECT_EQ(file.autorun, autorun);
    EXPECT_EQ(file.type, 0x01);
    EXPECT_EQ(file.length, 3000u);
  }
}

struct SectorCase {
  std::size_t program_bytes;
  std::vector<test::SectorInfo> sectors;
};

void PrintTo(const SectorCase& c, std::ostream* os) { *os << c.program_bytes << " bytes"; }

class TapeSectors : public testing::TestWithParam<SectorCase> {};

TEST_P(TapeSectors, CountSizesAndLastFlag) {
  const SectorCase& c = GetParam();
  const Bytes program = test::program_of(test::listing_of_program_size(c.program_bytes));
  const TapeBlocks blocks = tape_blocks(program, "X", false);
  EXPECT_EQ(blocks.data[5], c.sectors.size());
  test::TapeFile file = test::read_header_block(blocks.header);
  test::read_data_block(blocks.data, file);
  ASSERT_EQ(file.sectors.size(), c.sectors.size());
  for (std::size_t i = 0; i < c.sectors.size(); ++i) {
    EXPECT_EQ(file.sectors[i].number, c.sectors[i].number);
    EXPECT_EQ(file.sectors[i].size_byte, c.sectors[i].size_byte);
    EXPECT_EQ(file.sectors[i].flag, c.sectors[i].flag);
  }
  EXPECT_EQ(file.program, program);
}

INSTANTIATE_TEST_SUITE_P(Lengths, TapeSectors,
                         testing::Values(SectorCase{255, {{1, 0xFF, 0xFF}}},
                                         SectorCase{256, {{1, 0x00, 0xFF}}},
                                         SectorCase{257, {{1, 0x00, 0x00}, {2, 0x01, 0xFF}}},
                                         SectorCase{512, {{1, 0x00, 0x00}, {2, 0x00, 0xFF}}}),
                         [](const auto& info) { return std::to_string(info.param.program_bytes); });

TEST(TapeBlocks, EverySectorChecksumIsChecked) {
  const Bytes program = test::program_of(test::listing_of_program_size(600));
  const TapeBlocks blocks = tape_blocks(program, "X", false);
  // A byte in each sector in turn, and the block head that sector 1's checksum covers.
  for (std::size_t at : {std::size_t{3}, std::size_t{10}, std::size_t{300}, std::size_t{600}}) {
    Bytes damaged = blocks.data;
    damaged[at] ^= 0x01;
    test::TapeFile file = test::read_header_block(blocks.header);
    EXPECT_THROW(test::read_data_block(damaged, file), test::TapeError) << "byte " << at;
  }
}

TEST(TapeName, DefaultComesFromTheOutputsName) {
  const std::pair<const char*, const char*> cases[] = {
      {"tvcsound.wav", "TVCSOUND"},
      {"dir.x/my song-1.WAV", "MY SONG-1"},
      {"a.b.wav", "A.B"},
      {"say\"hi\".wav", "SAYHI"},
      {"caf\xc3\xa9 au lait.wav", "CAFE AU LAIT"},
      {"a_name_longer_than_16.wav", "A_NAME_LONGER_TH"},
      {"\xc3\xa9.wav", "E"},
      // Accented letters as their plain ones, in UTF-8 as Linux and Windows both give names.
      {"\xc3\xa1rv\xc3\xadzt\xc5\xb1r\xc5\x91 t\xc3\xbck\xc3\xb6rf\xc3\xbar\xc3\xb3g\xc3\xa9p.wav",
       "ARVIZTURO TUKORF"},
      {"Stra\xc3\x9f" "e.wav", "STRASSE"},
      {"Gro\xc3\x9f" "e Fuge in B\xc3\xa9.wav", "GROSSE FUGE IN B"},
      {"Ni\xc3\xb1o \xc3\x87\xc3\xa0 \xc3\x86on \xc5\x93uvre.wav", "NINO CA AEON OEU"},
      // What has no plain form is left out: a Greek word, an emoji, signs.
      {"\xce\xbc\xce\xb9 song.wav", "SONG"},
      {"tune \xf0\x9f\x8e\xb5.wav", "TUNE"},
      // Blanks at either end would not show on the TVC; a name of nothing plain is the default.
      {"a  b  c  d  e  f  g.wav", "A  B  C  D  E  F"},
      {"\xe3\x82\xa8\xe3\x83\xaa\xe3\x83\xbc\xe3\x82\xbc.wav", "TVCSOUND"},
      {"\xf0\x9f\x8e\xb5 .wav", "TVCSOUND"},
      {"2\xc3\x97" "3\xc2\xb0.wav", "23"},
      // Bytes that are not UTF-8 as Latin-1, as older disks hold names.
      {"caf\xe9\x80.wav", "CAFE"},
  };
  for (const auto& [path, name] : cases) EXPECT_EQ(default_tape_name(path), name) << path;
}

TEST(TapeName, AllowsWhatTheTvcCanShow) {
  EXPECT_TRUE(is_tape_name(""));
  EXPECT_TRUE(is_tape_name("Song 1 (v2) ~!#$"));
  EXPECT_FALSE(is_tape_name("SEVENTEEN LETTERS"));
  EXPECT_FALSE(is_tape_name("A\"B"));
  EXPECT_FALSE(is_tape_name("A\tB"));
  EXPECT_FALSE(is_tape_name("CAF\xc3\xa9"));
}

}  // namespace
}  // namespace tvccas
