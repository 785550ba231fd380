/*
 * Checks the bytes cas_file puts before a program and the program copied after them. One suite
 * runs listings of chosen sizes through it and compares the length fields with fixed numbers; the
 * other compares a plain file with an autorun one.
 */
#include "cas.h"

#include <gtest/gtest.h>

#include <set>

#include "support.h"

namespace tvccas {
namespace {

unsigned le16(const Bytes& bytes, std::size_t at) { return bytes[at] | bytes[at + 1] << 8; }

// The 144 header bytes count towards the file: 122 + 144 = 266, which is 2 * 128 + 10.
struct HeaderCase {
  std::size_t program_bytes;
  unsigned blocks;     // whole file div 128
  unsigned remainder;  // whole file mod 128
};

void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.program_bytes << " bytes"; }

// 240 makes a file of exactly three 128-byte blocks; 40000 takes the block count past 255.
const HeaderCase kHeaderCases[] = {
    {122, 2, 10}, {158, 2, 46}, {240, 3, 0}, {367, 3, 127}, {3000, 24, 72}, {40000, 313, 80},
};

class CasHeader : public testing::TestWithParam<HeaderCase> {};

TEST_P(CasHeader, HoldsTheLengths) {
  const HeaderCase& c = GetParam();
  const Bytes program = test::program_of(test::listing_of_program_size(c.program_bytes));
  const Bytes file = cas_file(program, false);
  ASSERT_EQ(file.size(), 144 + c.program_bytes);
  EXPECT_EQ(file[0], 0x11);
  EXPECT_EQ(le16(file, 2), c.blocks);
  EXPECT_EQ(le16(file, 4), c.remainder);
  EXPECT_EQ(file[0x81], 0x01);
  EXPECT_EQ(le16(file, 0x82), c.program_bytes);
  // Byte 5 is not exempt: a remainder stays below 128, so its high byte must be 0.
  const std::set<std::size_t> fields{0, 2, 3, 4, 0x81, 0x82, 0x83};
  for (std::size_t i = 0; i < 144; ++i) {
    if (!fields.contains(i)) {
      EXPECT_EQ(file[i], 0) << "header byte " << i;
    }
  }
  EXPECT_TRUE(std::equal(program.begin(), program.end(), file.begin() + 144));
}

INSTANTIATE_TEST_SUITE_P(Lengths, CasHeader, testing::ValuesIn(kHeaderCases),
                         [](const auto& info) { return std::to_string(info.param.program_bytes); });

TEST(CasHeaderFlags, AutorunSetsByte84hOnly) {
  const Bytes program = test::program_of(tvctest::listing({test::kExampleDataLine}));
  Bytes plain = cas_file(program, false);
  const Bytes autorun = cas_file(program, true);
  EXPECT_EQ(autorun[0x84], 0xff);
  // With this one byte patched, equality proves that autorun changes nothing else.
  plain[0x84] = 0xff;
  EXPECT_EQ(plain, autorun);
}

}  // namespace
}  // namespace tvccas
