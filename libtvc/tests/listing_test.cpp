#include "listing.h"

#include <gtest/gtest.h>

#include "fixture.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using tvctest::crlf_lines;
using tvctest::listing;
using tvctest::player_lines;
using tvctest::player_lines_with;

// "300 data " and rests of 0 units up to the end pair, exactly `length` characters long.
std::string data_line_of_length(std::size_t length) {
  // Solves 5 * a + 4 * b = room with a = room % 4. For 250, room is 236, so there is no long group
  // and 59 short ones; for 251 it is 237, so one long group and 58 short ones, 5 + 232. Lengths
  // from 26 up work; below that the subtraction in the second loop can wrap.
  const std::string head = "300 data ", end = "-1,-1";
  const std::size_t room = length - head.size() - end.size();
  const std::size_t long_groups = room % 4;  // "10,0," fills 5 characters, "0,0," 4
  std::string line = head;
  for (std::size_t i = 0; i < long_groups; ++i) line += "10,0,";
  for (std::size_t i = 0; i < (room - 5 * long_groups) / 4; ++i) line += "0,0,";
  return line + end;
}

// file_line in a pair counts from 1 and is the line where its pitch stands. PrintTo makes
// googletest show the name instead of the bytes.
struct GoodCase {
  const char* name;
  std::string bytes;
  std::vector<tvc::Pair> pairs;
  friend void PrintTo(const GoodCase& c, std::ostream* os) { *os << c.name; }
};

class GoodListing : public testing::TestWithParam<GoodCase> {};

TEST_P(GoodListing, GivesItsPairs) {
  const tvc::Listing got = tvc::parse_listing(GetParam().bytes);
  const std::vector<tvc::Pair>& want = GetParam().pairs;
  ASSERT_EQ(got.pairs.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got.pairs[i].pitch, want[i].pitch) << "pair " << i;
    EXPECT_EQ(got.pairs[i].duration, want[i].duration) << "pair " << i;
    EXPECT_EQ(got.pairs[i].file_line, want[i].file_line) << "pair " << i;
  }
  ASSERT_GE(got.lines.size(), tvc::kPlayerLines.size() + 1);
  EXPECT_EQ(got.lines[0].number, 220);
  EXPECT_EQ(got.lines[0].file_line, 1);
  EXPECT_EQ(got.lines[8].number, 300);
  EXPECT_EQ(got.lines[8].file_line, 9);
  EXPECT_EQ(got.lines[7].text, "295 print\"VEGE\"");
}

INSTANTIATE_TEST_SUITE_P(
    Listings, GoodListing,
    testing::Values(
        GoodCase{"EndPairOnly", listing({"300 data -1,-1"}), {}},
        GoodCase{"WorkedExample",
                 listing({"300 data 3349,4,4095,2,3431,28,3503,9,4095,0,-1,-1"}),
                 {{3349, 4, 9}, {4095, 2, 9}, {3431, 28, 9}, {3503, 9, 9}, {4095, 0, 9}}},
        GoodCase{"EndPairOnNextLine", listing({"300 data 3349,4,4095,2", "310 data -1,-1"}),
                 {{3349, 4, 9}, {4095, 2, 9}}},
        GoodCase{"PairAcrossLines", listing({"300 data 3349", "310 data 4,3431,2,-1", "320 data -1"}),
                 {{3349, 4, 9}, {3431, 2, 10}}},
        GoodCase{"RangeLimits", listing({"300 data 0,0,4095,255,-1,-1"}), {{0, 0, 9}, {4095, 255, 9}}},
        GoodCase{"UnevenRisingNumbers", listing({"300 data 110,3", "301 data 4047,1", "9999 data -1,-1"}),
                 {{110, 3, 9}, {4047, 1, 10}}},
        GoodCase{"Line250Characters", listing({data_line_of_length(250)}), std::vector<tvc::Pair>(59, {0, 0, 9})}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadCase {
  const char* name;
  std::string bytes;
  int line;
  const char* fragment;
  friend void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }
};

class BadListing : public testing::TestWithParam<BadCase> {};

TEST_P(BadListing, IsRefusedNamingTheLine) {
  const BadCase& c = GetParam();
  try {
    tvc::parse_listing(c.bytes);
    FAIL() << "accepted";
  } catch (const tvc::ListingError& e) {
    EXPECT_EQ(e.file_line(), c.line) << e.what();
    const std::string what = e.what();
    // rfind with position 0 can match only at the start, so the message must begin with the line.
    EXPECT_EQ(what.rfind("line " + std::to_string(c.line) + ": ", 0), 0u) << what;
    EXPECT_NE(what.find(c.fragment), std::string::npos) << what;
  }
}

// A missing line counts as the one after the last: PlayerCutShort has two lines and is refused at
// 3, and Empty at 1. NoDataLines has all eight player lines and is refused at 8, the last of them.
// An entry of -1 is special only as a pitch: NegativeDuration has it as a duration and gets a
// range error, while HalfEndPair has it as a pitch and must go on with -1. NulInPlayer passes the
// length 26 because a plain literal would stop at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Listings, BadListing,
    testing::Values(
        // The file as text.
        BadCase{"Empty", "", 1, "expected the player line \"220 RESTORE 300\", the file ends"},
        BadCase{"NoFinalLineEnd", player_lines() + "300 data -1,-1", 9, "without CR LF"},
        BadCase{"ByteAfterLastLineEnd", listing({"300 data -1,-1"}) + " ", 10, "without CR LF"},
        BadCase{"BareLf", player_lines() + "300 data -1,-1\n", 9, "bare LF"},
        BadCase{"BareLfInPlayer", "220 RESTORE 300\r\n230 READ G,I\n", 2, "bare LF"},
        BadCase{"BareCr", player_lines() + "300 data 3349,4\r310 data -1,-1\r\n", 9, "bare CR"},
        BadCase{"Tab", listing({"300 data\t-1,-1"}), 9, "byte 9 at column 9"},
        BadCase{"Latin1", listing({"300 data -1,-1", "310 data \xe9"}), 10, "byte 233"},
        BadCase{"NulInPlayer", player_lines_with(2, std::string("240 if g=-1 then goto 295\0", 26)), 3,
                "byte 0"},
        BadCase{"Over250Characters", listing({data_line_of_length(251)}), 9, "251 characters"},
        // The player lines.
        BadCase{"DataOnly", crlf_lines({"300 data -1,-1"}), 1, "expected the player line \"220 RESTORE 300\""},
        BadCase{"OtherPlayerLine", player_lines_with(3, "250 SOUND; PITCH G,DURATION 3,VOLUME 4") +
                                       crlf_lines({"300 data -1,-1"}),
                4, "expected the player line \"250 SOUND; PITCH G,DURATION 2,VOLUME 4\", found"},
        BadCase{"UpperCasePlayerLine", player_lines_with(7, "295 PRINT\"VEGE\"") + crlf_lines({"300 data -1,-1"}),
                8, "295 print"},
        BadCase{"PlayerCutShort", crlf_lines({"220 RESTORE 300", "230 READ G,I"}), 3, "the file ends"},
        BadCase{"NoDataLines", player_lines(), 8, "no data lines"},
        // Line numbers.
        BadCase{"FirstDataLineNot300", listing({"310 data -1,-1"}), 9, "first data line must be 300"},
        BadCase{"NumbersRepeat", listing({"300 data 3349,4", "300 data -1,-1"}), 10, "must rise"},
        BadCase{"NumbersFall", listing({"300 data 3349,4", "310 data 4095,2", "305 data -1,-1"}), 11,
                "must rise"},
        BadCase{"NumberOver9999", listing({"300 data 3349,4", "10000 data -1,-1"}), 10, "over 9999"},
        BadCase{"LeadingZero", listing({"300 data 3349,4", "0310 data -1,-1"}), 10, "leading zero"},
        BadCase{"NoNumber", listing({"300 data 3349,4", "-1,-1"}), 10, "no line number"},
        BadCase{"BlankBeforeNumber", listing({" 300 data -1,-1"}), 9, "no line number"},
        BadCase{"UpperCaseData", listing({"300 DATA -1,-1"}), 9, "expected \"300 data \""},
        BadCase{"DataWithoutBlank", listing({"300 data"}), 9, "expected \"300 data \""},
        // Entries.
        BadCase{"NoEntries", listing({"300 data "}), 9, "empty DATA entry"},
        BadCase{"EmptyEntry", listing({"300 data 3349,,4,-1,-1"}), 9, "empty DATA entry"},
        BadCase{"TrailingComma", listing({"300 data 3349,4,", "310 data -1,-1"}), 9, "empty DATA entry"},
        BadCase{"BlankInEntries", listing({"300 data 3349, 4,-1,-1"}), 9, "malformed DATA entry \" 4\""},
        BadCase{"PlusSign", listing({"300 data +3349,4,-1,-1"}), 9, "malformed DATA entry \"+3349\""},
        BadCase{"DoubleMinus", listing({"300 data --1,-1"}), 9, "malformed DATA entry \"--1\""},
        BadCase{"MinusAlone", listing({"300 data -,-1"}), 9, "malformed DATA entry \"-\""},
        BadCase{"Letter", listing({"300 data 33a9,4,-1,-1"}), 9, "malformed DATA entry \"33a9\""},
        BadCase{"Decimal", listing({"300 data 3349.5,4,-1,-1"}), 9, "malformed"},
        BadCase{"HugeEntry", listing({"300 data 99999999999,4,-1,-1"}), 9, "out of range"},
        BadCase{"PitchOver4095", listing({"300 data 4096,4,-1,-1"}), 9, "pitch 4096 is out of range"},
        BadCase{"NegativePitch", listing({"300 data -2,4,-1,-1"}), 9, "pitch -2 is out of range"},
        BadCase{"DurationOver255", listing({"300 data 3349,4", "310 data 3349,256,-1,-1"}), 10,
                "duration 256 is out of range"},
        BadCase{"NegativeDuration", listing({"300 data 3349,-1"}), 9, "duration -1 is out of range"},
        BadCase{"HalfEndPair", listing({"300 data 3349,4,-1,0"}), 9, "end pair must be -1,-1"},
        // The end of the melody.
        BadCase{"PairCutInHalf", listing({"300 data 3349,4,3431"}), 9, "cut in half"},
        BadCase{"EndMarkWithoutDuration", listing({"300 data 3349,4", "310 data -1"}), 10, "cut in half"},
        BadCase{"NoEndPair", listing({"300 data 3349,4", "310 data 3431,2"}), 10, "without the end pair"},
        BadCase{"EntriesAfterEndPair", listing({"300 data -1,-1,3349,4"}), 9, "after the end pair"},
        BadCase{"LineAfterEndPair", listing({"300 data -1,-1", "310 data 3349,4"}), 10, "after the end pair"}),
    [](const auto& info) { return std::string(info.param.name); });

// The form of the listing midi2tvc writes, which every test's expected listing takes for granted.
TEST(ListingForm, LongGroupsBreakLinesBefore250Characters) {
  const std::string text = tvc::listing_text(std::vector<tvc::NoteGroup>(40, {107, 383, 255}));
  std::istringstream in(text);
  int data_lines = 0;
  for (std::string line; std::getline(in, line);) {
    // Guards pop_back, which needs a character to remove; getline has taken the LF and left the
    // CR.
    ASSERT_FALSE(line.empty());
    line.pop_back();  // CR
    EXPECT_LE(line.size(), 250u) << line;
    if (line.rfind("300 data ", 0) == 0) {
      const std::string first = "4047,76,4095,51";
      EXPECT_EQ(line.size(), 9 + 15 * first.size() + 14) << "15 of the longest groups fit line 300";
    }
    data_lines += line.find(" data ") != std::string::npos;
  }
  EXPECT_EQ(data_lines, 3);
}

TEST(ListingForm, TwentyGroupsEndTheLineWithoutComma) {
  const std::string text = tvc::listing_text(std::vector<tvc::NoteGroup>(20, {60, 24, 0}));
  // A group limit breaks this line, not its length: 20 groups take 9 + 20 * 6 + 19 = 148
  // characters. A rest of 0 adds no pair, and the end pair moves to a line of its own.
  std::string line300 = "300 data ";
  for (int k = 0; k < 20; ++k) line300 += k == 0 ? "3349,4" : ",3349,4";
  EXPECT_EQ(text, player_lines() + line300 + "\r\n310 data -1,-1\r\n");
}

TEST(ReadListing, ReadsAFile) {
  const std::filesystem::path path = std::filesystem::path(testing::TempDir()) / "tvc_listing_test.txt";
  // The stream is a temporary, closed at the end of this statement, so the bytes are in the file
  // before the read. Binary mode keeps the CR LF ends as given.
  std::ofstream(path, std::ios::binary) << listing({"300 data 3349,4,-1,-1"});
  const tvc::Listing got = tvc::read_listing(path.string());
  ASSERT_EQ(got.pairs.size(), 1u);
  EXPECT_EQ(got.pairs[0].pitch, 3349);
  std::filesystem::remove(path);
}

TEST(ReadListing, FileThatCannotBeReadIsAFileError) {
  const std::filesystem::path dir = std::filesystem::path(testing::TempDir());
  const std::filesystem::path missing = dir / "tvc_no_such_listing.txt";
  // On Linux a directory opens for reading and fails only when read, so it needs a message of its
  // own.
  for (const auto& [path, message] : {std::pair{missing, ": cannot open: No such file or directory"},
                                      std::pair{dir, ": cannot read: it is a directory"}}) {
    try {
      tvc::read_listing(path.string());
      FAIL() << path << " was read";
    } catch (const tvc::FileError& e) {
      EXPECT_EQ(std::string(e.what()), path.string() + message);
    }
  }
}

}  // namespace
