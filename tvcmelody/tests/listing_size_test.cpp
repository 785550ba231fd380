// The listing's size as tvcmelody counts it, without text, against the listing itself:
// listing_text written out, its lines split, tokenise_program run over them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fit.h"
#include "listing.h"
#include "listing_size.h"
#include "tokenise.h"

namespace tvcmelody {
namespace {

using Melody = std::vector<tvc::midi::MelodyNote>;

// The lines as listing_text wrote them; parse_listing would refuse numbers past 9999,
// which are to be measured too.
tvc::Listing lines_of(const std::string& text) {
  tvc::Listing listing;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find("\r\n", start);
    std::string line = text.substr(start, end - start);
    const int number = std::stoi(line);
    listing.lines.push_back({static_cast<int>(listing.lines.size()) + 1, number, std::move(line)});
    start = end + 2;
  }
  return listing;
}

ListingSize size_by_text(const Melody& melody) {
  std::vector<tvc::NoteGroup> listed;
  for (std::size_t k = 0; k < std::min(melody.size(), static_cast<std::size_t>(kMaxGroups)); ++k)
    listed.push_back({melody[k].note, melody[k].duration, melody[k].gap});
  const std::string text = tvc::listing_text(listed);
  const tvc::Listing listing = lines_of(text);
  ListingSize size;
  size.groups = static_cast<int>(melody.size());
  size.groups_listed = static_cast<int>(listed.size());
  size.characters = text.size();
  size.data_lines = static_cast<int>(listing.lines.size() - tvc::kPlayerLines.size());
  size.last_line_number = listing.lines.back().number;
  size.basic_bytes = tvc::tokenise_program(listing).size();
  return size;
}

void expect_same_size(const ListingSize& counted, const ListingSize& written, const std::string& what) {
  EXPECT_EQ(counted.groups, written.groups) << what;
  EXPECT_EQ(counted.groups_listed, written.groups_listed) << what;
  EXPECT_EQ(counted.data_lines, written.data_lines) << what;
  EXPECT_EQ(counted.last_line_number, written.last_line_number) << what;
  EXPECT_EQ(counted.characters, written.characters) << what;
  EXPECT_EQ(counted.basic_bytes, written.basic_bytes) << what;
}

// Notes of every kind of pitch code (rest, 3 and 4 digits), durations of 1 and 2 digits,
// gaps or none, mixed by a fixed sequence.
Melody mixed(std::size_t count) {
  static constexpr std::uint8_t kNotes[] = {0, 20, 31, 32, 60, 107, 108, 127};
  Melody melody;
  std::uint32_t x = 12345;
  for (std::size_t k = 0; k < count; ++k) {
    x = x * 1103515245u + 12345u;
    const std::uint32_t r = x >> 8;
    melody.push_back({kNotes[r % 8], static_cast<std::uint8_t>(r / 8 % 256),
                      static_cast<std::uint8_t>(r / 2048 % 3 == 0 ? r / 8192 % 128 : 0)});
  }
  return melody;
}

Melody repeated(std::size_t count, tvc::midi::MelodyNote group) { return Melody(count, group); }

struct SizeCase {
  const char* name;
  Melody melody;
  friend void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }
};

class ListingSizeCounted : public testing::TestWithParam<SizeCase> {};

TEST_P(ListingSizeCounted, IsThatOfTheWrittenListing) {
  const Melody& melody = GetParam().melody;
  expect_same_size(estimate_listing(melody), size_by_text(melody), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(
    Melodies, ListingSizeCounted,
    testing::Values(
        // The end pair alone on line 300, or behind the groups on the line still open.
        SizeCase{"NoGroups", {}}, SizeCase{"OneNote", {{60, 24, 0}}}, SizeCase{"OneNoteAndGap", {{60, 24, 10}}},
        // Twenty groups end a line: the end pair begins the next.
        SizeCase{"NineteenGroups", repeated(19, {60, 24, 0})},
        SizeCase{"TwentyGroups", repeated(20, {60, 24, 0})},
        SizeCase{"TwentyOneGroups", repeated(21, {60, 24, 0})},
        // The longest groups end a line at its room, 15 of them, before twenty.
        SizeCase{"FifteenLongest", repeated(15, {107, 255, 127})},
        SizeCase{"SixteenLongest", repeated(16, {107, 255, 127})},
        SizeCase{"LongAndShort", mixed(400)},
        // Line numbers of 3 digits, then 4 from line 1000 (the 71st data line), then 5
        // from 10000, past what BASIC numbers.
        SizeCase{"Line990Full", repeated(70 * 20, {60, 24, 0})},
        SizeCase{"Line1000Opened", repeated(70 * 20 + 1, {60, 24, 0})},
        SizeCase{"Line9990Full", repeated(970 * 20, {60, 4, 0})},
        SizeCase{"Line10000Opened", repeated(970 * 20 + 1, {60, 4, 0})},
        // More groups than midi2tvc lists: its first 65535.
        SizeCase{"AllItLists", mixed(kMaxGroups)}, SizeCase{"OneMoreThanItLists", mixed(kMaxGroups + 1)}),
    [](const auto& info) { return std::string(info.param.name); });

// Every listing from none to a few hundred groups: each way the last group can leave
// its line, and the end pair's place after it.
TEST(ListingSizeCounted, IsThatOfTheWrittenListingAfterEveryGroup) {
  const Melody all = mixed(300);
  for (std::size_t count = 0; count <= all.size(); ++count) {
    const Melody melody(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(count));
    expect_same_size(estimate_listing(melody), size_by_text(melody), std::to_string(count) + " groups");
  }
}

// The last group that fits, against the written listings on either side of it.
TEST(GroupsThatFit, AreTheMostWhoseWrittenListingFits) {
  const auto fits_by_text = [](const Melody& melody, std::size_t count) {
    return size_by_text(Melody(melody.begin(), melody.begin() + static_cast<std::ptrdiff_t>(count))).fits();
  };
  for (const Melody& melody : {mixed(9000), repeated(9000, {60, 4, 0}), repeated(9000, {107, 255, 127})}) {
    const std::size_t fitting = groups_that_fit(melody);
    ASSERT_LT(fitting, melody.size());
    EXPECT_TRUE(fits_by_text(melody, fitting)) << fitting;
    EXPECT_FALSE(fits_by_text(melody, fitting + 1)) << fitting;
  }
  const Melody small = mixed(3000);
  EXPECT_TRUE(fits_by_text(small, small.size()));
  EXPECT_EQ(groups_that_fit(small), small.size());
}

}  // namespace
}  // namespace tvcmelody
