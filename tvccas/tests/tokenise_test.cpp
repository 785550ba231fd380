/*
 * Checks how listing text becomes the bytes of a BASIC program. Single lines go straight to
 * tvc::tokenise_line and are compared with tokens written out by hand, while whole listings go
 * through test::program_of and are compared with a golden example or by size. The refusal test
 * needs the exception itself, since it looks at the line the error names as well as its text.
 */
#include "tokenise.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "support.h"

namespace tvccas {
namespace {

using tvc::Bytes;

TEST(Tokenise, WorkedExampleIsStoredAsBasicStoresIt) {
  // Stops here if the example itself has changed size, before a comparison against it could
  // mislead.
  ASSERT_EQ(test::kExampleProgram.size(), 158u);
  EXPECT_EQ(test::program_of(tvctest::listing({test::kExampleDataLine})), test::kExampleProgram);
}

struct LineCase {
  const char* name;
  const char* text;
  Bytes tokens;  // between the line number and the end byte
};

// GoogleTest finds this by the argument's namespace, so it must stay beside LineCase; a failure
// then shows the case's name.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

// Rules the player lines rely on, each in a line of its own so a fault shows which.
const LineCase kLineCases[] = {
    {"BlanksAfterNumberDropped", "10    goto 20", {0xef, 0x20, 0x32, 0x30}},
    {"LowerCaseFoldedOutsideQuotes", "10 if g", {0xed, 0x20, 0x47}},
    {"MixedCaseKeyword", "10 ReStOrE 300", {0xda, 0x20, 0x33, 0x30, 0x30}},
    {"QuotesKeepEveryByte", "10 print\"a,b-c;d=e goto\"", {0xdd, 0x22, 0x61, 0x2c, 0x62, 0x2d, 0x63, 0x3b, 0x64, 0x3d, 0x65, 0x20, 0x67, 0x6f, 0x74, 0x6f, 0x22}},
    {"SignsOutsideQuotes", "10 g=-1,i;", {0x47, 0x9a, 0xa2, 0x31, 0xa4, 0x49, 0xa0}},
    {"TokensAfterQuoteCloses", "10 print\"x\",g", {0xdd, 0x22, 0x78, 0x22, 0xa4, 0x47}},
    {"DataKeepsTheRestAsTyped", "10 data -1,goto,x", {0xfb, 0x20, 0x2d, 0x31, 0x2c, 0x67, 0x6f, 0x74, 0x6f, 0x2c, 0x78}},
    {"KeywordsNeedNoBlanks", "10 soundpitch1,duration2,volume3", {0xd5, 0xbb, 0x31, 0xa4, 0xc6, 0x32, 0xa4, 0xb3, 0x33}},
};

class TokeniseLine : public testing::TestWithParam<LineCase> {};

TEST_P(TokeniseLine, StoresTheLine) {
  const LineCase& c = GetParam();
  // The length byte counts the whole record: itself, two number bytes, the tokens and FFh, so four
  // more than the tokens. "10 if g" has 3 tokens and gives 07 0A 00 ED 20 47 FF.
  Bytes expected{static_cast<std::uint8_t>(c.tokens.size() + 4), 10, 0};
  expected.insert(expected.end(), c.tokens.begin(), c.tokens.end());
  expected.push_back(0xff);
  EXPECT_EQ(tvc::tokenise_line({1, 10, c.text}), expected);
}

// GoogleTest takes these as parts of test names: they must be unique and hold letters and digits,
// without blanks.
INSTANTIATE_TEST_SUITE_P(Rules, TokeniseLine, testing::ValuesIn(kLineCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Tokenise, LineNumberLowByteFirst) {
  // 9999 is 270Fh, so 0Fh comes first, after the length byte at index 0.
  const Bytes record = tvc::tokenise_line({1, 9999, "9999 data -1,-1"});
  EXPECT_EQ(record[1], 0x0f);
  EXPECT_EQ(record[2], 0x27);
}

TEST(Tokenise, RefusesCharactersItCannotStoreFaithfully) {
  // BASIC stores '+' and '(' as tokens this converter does not know.
  for (const char* text : {"10 print 1+2", "10 goto (20)", "10 g:goto 20"}) {
    try {
      // The file line, 7, differs from the BASIC number, 10, so an error that reported the wrong
      // one of the two would fail.
      tvc::tokenise_line({7, 10, text});
      ADD_FAILURE() << text << " was tokenised";
    } catch (const tvc::ListingError& error) {
      EXPECT_EQ(error.file_line(), 7) << text;
      EXPECT_NE(std::string(error.what()).find("cannot tokenise the character"), std::string::npos);
    }
  }
}

TEST(Tokenise, TestListingsHaveTheSizeAsked) {
  for (std::size_t size : {122u, 126u, 255u, 256u, 257u, 384u, 3000u, 40000u})
    EXPECT_EQ(test::program_of(test::listing_of_program_size(size)).size(), size);
}

// The limit is tvccas's to enforce: the tokeniser counts what tvcmelody foretells too.
TEST(Tokenise, ProgramsPastTheMemoryLimitAreStillCounted) {
  EXPECT_EQ(test::program_of(test::listing_of_program_size(tvc::kMaxProgramBytes + 1)).size(),
            tvc::kMaxProgramBytes + 1);
  EXPECT_EQ(test::program_of(test::listing_of_program_size(60000)).size(), 60000u);
}

}  // namespace
}  // namespace tvccas
