// The reader on small files built here: what it takes, and where it stops.
#include "smf.h"

#include <gtest/gtest.h>

#include <string>

#include "midi_write.h"
#include "parts.h"

namespace tvcmelody {
namespace {

using tvc::midi::Bytes;
using tvc::midi::TrackWriter;

// The channel events as "tick:kind channel data1 data2", separated by "; ".
std::string describe(const Track& track) {
  std::string s;
  for (const ChannelEvent& e : track.channel_events) {
    if (!s.empty()) s += "; ";
    s += std::to_string(e.tick) + ":" + std::to_string(e.kind >> 4) + " " + std::to_string(e.channel) + " " +
         std::to_string(e.data1) + " " + std::to_string(e.data2);
  }
  return s;
}

Bytes one_track(const TrackWriter& t, std::uint16_t division = 96) { return tvc::midi::smf(0, division, {t}); }

Bytes with_byte(Bytes b, std::size_t at, std::uint8_t value) {
  b.at(at) = value;
  return b;
}

Bytes cut(Bytes b, std::size_t size) {
  b.resize(size);
  return b;
}

// The file without the delta time of its first event, so that a test can write its own.
Bytes without_first_delta(Bytes b) {
  b.erase(b.begin() + 22);
  --b[21];
  return b;
}

Bytes text_of(std::size_t size) { return Bytes(size, 'x'); }

struct GoodCase {
  const char* name;
  Bytes file;
  const char* events;  // of the last track
};

void PrintTo(const GoodCase& c, std::ostream* os) { *os << c.name; }

class ReaderTakes : public testing::TestWithParam<GoodCase> {};

TEST_P(ReaderTakes, TheEventsAsWritten) {
  const Smf smf = parse_smf(GetParam().file);
  ASSERT_FALSE(smf.tracks.empty());
  EXPECT_EQ(describe(smf.tracks.back()), GetParam().events);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ReaderTakes,
    testing::Values(
        GoodCase{"RunningStatusAcrossAMetaEvent",
                 one_track(TrackWriter().note_on(0, 0, 60, 100).text(0, 0x01, "lyric").raw(10, {62, 90})
                               .raw(5, {60, 0}).end_of_track()),
                 "0:9 0 60 100; 10:9 0 62 90; 15:9 0 60 0"},
        GoodCase{"RunningStatusAcrossSysex",
                 one_track(TrackWriter().note_on(0, 3, 60, 100).sysex(4, {0x7E, 0x7F, 0x09, 0x01, 0xF7})
                               .raw(4, {60, 0}).end_of_track()),
                 "0:9 3 60 100; 8:9 3 60 0"},
        GoodCase{"NoteOffForms",
                 one_track(TrackWriter().note_on(0, 0, 60, 100).note_off(24, 0, 60, 64).note_on(0, 0, 62, 100)
                               .note_on(24, 0, 62, 0).end_of_track()),
                 "0:9 0 60 100; 24:8 0 60 64; 24:9 0 62 100; 48:9 0 62 0"},
        GoodCase{"MetaEventLongerThan127Bytes",
                 one_track(TrackWriter().meta(0, 0x01, text_of(300)).note_on(7, 0, 60, 1).end_of_track()),
                 "7:9 0 60 1"},
        GoodCase{"SysexOfBothKindsAndOneByteMessages",
                 one_track(TrackWriter().sysex(0, text_of(200)).raw(1, {0xF7, 0x02, 0x01, 0x02}).program(1, 5, 40)
                               .raw(1, {0xD5, 0x10}).raw(1, {0x20}).raw(1, {0xE5, 0x00, 0x40}).end_of_track()),
                 "2:12 5 40 0; 3:13 5 16 0; 4:13 5 32 0; 5:14 5 0 64"},
        GoodCase{"LongerHeaderAndAnUnknownChunkSkipped",
                 [] {
                   Bytes b = one_track(TrackWriter().note_on(0, 0, 60, 100).end_of_track());
                   b[7] = 8;  // two more header bytes
                   b.insert(b.begin() + 14, {0, 0});
                   const Bytes alien{'X', 'F', 'I', 'H', 0, 0, 0, 2, 0x90, 0x90};
                   b.insert(b.begin() + 16, alien.begin(), alien.end());
                   return b;
                 }(),
                 "0:9 0 60 100"},
        GoodCase{"TrackWithoutEndOfTrack", one_track(TrackWriter().note_on(0, 0, 60, 100).note_off(30, 0, 60)),
                 "0:9 0 60 100; 30:8 0 60 0"},
        GoodCase{"BytesAfterEndOfTrackIgnored",
                 one_track(TrackWriter().note_on(0, 0, 60, 100).end_of_track(5).raw(0, {0x3C})),
                 "0:9 0 60 100"},
        GoodCase{"DeltaTimeOfFourBytes",
                 one_track(TrackWriter().raw(0x0FFFFFFF, {0x90, 60, 100}).end_of_track()),
                 "268435455:9 0 60 100"}),
    [](const testing::TestParamInfo<GoodCase>& info) { return info.param.name; });

struct BadCase {
  const char* name;
  Bytes file;
  std::size_t offset;
  const char* says;
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class ReaderRefuses : public testing::TestWithParam<BadCase> {};

TEST_P(ReaderRefuses, NamingTheByteAndWhatWasExpected) {
  try {
    parse_smf(GetParam().file);
    FAIL() << "read without an error";
  } catch (const SmfError& e) {
    EXPECT_EQ(e.offset(), GetParam().offset) << e.what();
    EXPECT_NE(std::string(e.what()).find(GetParam().says), std::string::npos) << e.what();
    EXPECT_EQ(std::string(e.what()).find("byte " + std::to_string(GetParam().offset) + " "), 0u) << e.what();
  }
}

const TrackWriter kNote = TrackWriter().note_on(0, 0, 60, 100).note_off(96, 0, 60).end_of_track();
const Bytes kGood = one_track(kNote);

INSTANTIATE_TEST_SUITE_P(
    Files, ReaderRefuses,
    testing::Values(
        BadCase{"NotAMidiFile", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 4, 'M', 'I', 'D', 'I'}, 0, "\"MThd\""},
        BadCase{"EmptyFile", Bytes{}, 0, "expected the header chunk"},
        BadCase{"SmpteDivision", one_track(kNote, 0xE728), 12, "SMPTE"},
        BadCase{"DivisionZero", one_track(kNote, 0), 12, "above 0"},
        BadCase{"FormatThree", with_byte(kGood, 9, 3), 8, "format 0, 1 or 2"},
        BadCase{"FormatZeroWithTwoTracks", tvc::midi::smf(0, 96, {kNote, kNote}), 10, "one track"},
        BadCase{"HeaderShorterThanSix", with_byte(kGood, 7, 5), 4, "at least 6 bytes"},
        BadCase{"CutInsideTheDivision", cut(kGood, 13), 13, "the division"},
        BadCase{"TrackMissing", with_byte(tvc::midi::smf(1, 96, {kNote}), 11, 2), kGood.size(), "track chunk 2 of 2"},
        BadCase{"ChunkLengthPastTheEnd", with_byte(kGood, 20, 0x10), 18, "file ends after"},
        BadCase{"ChunkTypeNotLetters", with_byte(kGood, 14, 0x00), 14, "four-letter type"},
        BadCase{"EventCutAtTheChunkEnd", one_track(TrackWriter().raw(0, {0x90, 60})), 25,
                "data byte of the channel message, but the track chunk ends"},
        BadCase{"DataByteWithoutRunningStatus", one_track(TrackWriter().raw(0, {0x3C, 0x40}).end_of_track()), 23,
                "no running status"},
        BadCase{"StatusWhereADataByteBelongs", one_track(TrackWriter().raw(0, {0x90, 0x3C, 0x90}).end_of_track()), 25,
                "found 0x90"},
        BadCase{"SystemMessageInAFile", one_track(TrackWriter().raw(0, {0xF4}).end_of_track()), 23, "status 0xF4"},
        BadCase{"DeltaTimeOfFiveBytes",
                without_first_delta(one_track(TrackWriter().raw(0, {0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 60, 1}))), 22,
                "more than 4 bytes"},
        BadCase{"MetaEventPastItsChunk", one_track(TrackWriter().raw(0, {0xFF, 0x01, 0x81, 0x00, 'a', 'b'})), 27,
                "but the track chunk ends at byte"},
        BadCase{"SysexPastItsChunk", one_track(TrackWriter().raw(0, {0xF0, 0x05, 0x01})), 25,
                "but the track chunk ends at byte"},
        BadCase{"TempoOfTwoBytes", one_track(TrackWriter().raw(0, {0xFF, 0x51, 0x02, 0x07, 0xA1}).end_of_track()), 25,
                "3 data bytes"},
        BadCase{"TempoZero", one_track(TrackWriter().tempo(0, 0).end_of_track()), 26, "above 0"},
        BadCase{"EndOfTrackWithData", one_track(TrackWriter().raw(0, {0xFF, 0x2F, 0x01, 0x00})), 25, "0 data bytes"}),
    [](const testing::TestParamInfo<BadCase>& info) { return info.param.name; });

// A file cut anywhere before its end is refused, at or before the place of the cut.
TEST(ReaderTruncation, EveryShorterPrefixIsRefused) {
  const Bytes file =
      tvc::midi::smf(1, 480,
                     {TrackWriter().text(0, 0x03, "Tempo").tempo(0, 500000).tempo(960, 400000).end_of_track(),
                      TrackWriter()
                          .program(0, 0, 73)
                          .note_on(0, 0, 67, 90)
                          .raw(240, {67, 0})
                          .sysex(0, {1, 2, 3})
                          .note_on(0, 0, 69, 90)
                          .note_off(480, 0, 69)
                          .end_of_track()});
  ASSERT_NO_THROW(parse_smf(file));
  for (std::size_t size = 0; size < file.size(); ++size) {
    try {
      parse_smf(cut(file, size));
      ADD_FAILURE() << "a prefix of " << size << " bytes was read";
    } catch (const SmfError& e) {
      EXPECT_LE(e.offset(), size) << e.what();
    }
  }
}

TEST(ReaderFormatOne, TempoTrackFirstAndNotesPairedAcrossTheOffForms) {
  const Smf smf = parse_smf(
      tvc::midi::smf(1, 480,
                     {TrackWriter().text(0, 0x03, "Tempo").tempo(0, 500000).end_of_track(), TrackWriter()
                                                                                                .text(0, 0x03, "Melody")
                                                                                                .note_on(0, 0, 60, 90)
                                                                                                .note_on(0, 0, 60, 90)
                                                                                                .note_off(100, 0, 60)
                                                                                                .note_on(50, 0, 60, 0)
                                                                                                .note_on(0, 9, 36, 90)
                                                                                                .end_of_track(200)}));
  ASSERT_EQ(smf.tracks.size(), 2u);
  EXPECT_EQ(track_name(smf.tracks[0]), "Tempo");
  EXPECT_EQ(smf.tracks[0].meta_events.size(), 2u);
  const std::vector<Part> parts = collect_parts(smf);
  ASSERT_EQ(parts.size(), 2u);
  // Two note-ons of one key: the first note-off ends the first of them.
  ASSERT_EQ(parts[0].notes.size(), 2u);
  EXPECT_EQ(parts[0].notes[0].end, 100u);
  EXPECT_EQ(parts[0].notes[1].end, 150u);
  EXPECT_EQ(parts[0].unended, 0);
  // A note never released ends with its track.
  EXPECT_EQ(parts[1].channel, 9);
  EXPECT_EQ(parts[1].notes[0].end, 350u);
  EXPECT_EQ(parts[1].unended, 1);
}

}  // namespace
}  // namespace tvcmelody
