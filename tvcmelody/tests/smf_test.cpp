// The reader on small files built here: what it takes, and where it stops.
#include "smf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "little_endian.h"
#include "midi_write.h"
#include "parts.h"
#include "timeline.h"

namespace tvcmelody {
namespace {

using tvc::midi::Bytes;
using tvc::midi::TrackWriter;

// The channel events as "tick:kind channel data1 data2", separated by "; ".
std::string describe(const Track& track) {
  // Kind is shifted down to its high nibble, so a note-on with status 0x90 prints as 9 and a
  // program change as 12. Channels print as stored, counted from 0.
  std::string s;
  for (const ChannelEvent& e : track.channel_events) {
    if (!s.empty()) s += "; ";
    s += std::to_string(e.tick) + ":" + std::to_string(e.kind >> 4) + " " + std::to_string(e.channel) + " " +
         std::to_string(e.data1) + " " + std::to_string(e.data2);
  }
  return s;
}

// A format 0 file puts its header at bytes 0 to 13, the "MTrk" type at 14, the chunk length at 18
// to 21 and the first delta time at 22. The fixed offsets in the cases below rest on this layout.
Bytes one_track(const TrackWriter& t, std::uint16_t division = 96) { return tvc::midi::smf(0, division, {t}); }

// The parameter is a copy, so shared files such as kGood and kValid stay unchanged. The checked
// at() makes an offset beyond the file throw instead of writing outside it.
Bytes with_byte(Bytes b, std::size_t at, std::uint8_t value) {
  b.at(at) = value;
  return b;
}

// Meant for sizes up to the file's own: a larger one would pad with zeros rather than cut.
Bytes cut(Bytes b, std::size_t size) {
  b.resize(size);
  return b;
}

// The file without the delta time of its first event, so that a test can write its own.
Bytes without_first_delta(Bytes b) {
  // Byte 22 is the first delta time, taken to be a single byte, as it is when the writer was given
  // delta 0.
  b.erase(b.begin() + 22);
  // Byte 21 is the lowest byte of the chunk length and must shrink with the data. No borrow
  // reaches byte 20, so that low byte must not be 0 beforehand.
  --b[21];
  return b;
}

// Sizes above 127 make the event's length field take more than one byte: 300 is written as 0x82
// 0x2C, since 2 * 128 + 44 = 300.
Bytes text_of(std::size_t size) { return Bytes(size, 'x'); }

struct GoodCase {
  const char* name;
  Bytes file;
  const char* events;  // of the last track
};

// GoogleTest finds this overload by argument type and prints the case's name in a failure, in
// place of a dump of the file's bytes.
void PrintTo(const GoodCase& c, std::ostream* os) { *os << c.name; }

class ReaderTakes : public testing::TestWithParam<GoodCase> {};

// Meta and sysex events do not show up in the description, but their delta times must still count.
// A reader that dropped them would give later channel events too early a tick.
TEST_P(ReaderTakes, TheEventsAsWritten) {
  const Smf smf = parse_smf(GetParam().file);
  // tracks.back() below is undefined on an empty vector, so this has to be a fatal check.
  ASSERT_FALSE(smf.tracks.empty());
  EXPECT_EQ(describe(smf.tracks.back()), GetParam().events);
}

// Ticks are sums of delta times: in the first case 0, 10 and 10 + 5 = 15, where the raw events
// carry no status byte and must reuse 0x90 from before the text. Messages with one data byte are
// expected with data2 as 0, so 0xD5 0x10 reads "13 5 16 0". The delta time 0x0FFFFFFF, or
// 268435455, is the largest that four bytes of seven bits can hold.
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
                   // With a length of 8 the header's data covers bytes 8 to 15, so the next chunk
                   // has to start at 16, where the insertion below puts it.
                   b.insert(b.begin() + 14, {0, 0});
                   // The two data bytes are note-on statuses: a reader that went into the chunk
                   // rather than over it would trip on them or change the expected events.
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

// offset is the byte the error must name, counted from the start of the file, and says is a
// fragment its message must contain. The rest of the wording can change without breaking the
// cases.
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
    // FAIL returns from the test without throwing, so the handler below sees just what parse_smf
    // threw. An exception of another type passes this handler and fails the test as well.
    FAIL() << "read without an error";
  } catch (const SmfError& e) {
    EXPECT_EQ(e.offset(), GetParam().offset) << e.what();
    EXPECT_NE(std::string(e.what()).find(GetParam().says), std::string::npos) << e.what();
    // A find result of 0 means the message begins with "byte N ". The space after the number keeps
    // 12 from matching 125.
    EXPECT_EQ(std::string(e.what()).find("byte " + std::to_string(GetParam().offset) + " "), 0u) << e.what();
  }
}

// kNote has to stay above kGood: objects at namespace scope in one file are initialised in the
// order they are defined, and kGood is built from kNote.
const TrackWriter kNote = TrackWriter().note_on(0, 0, 60, 100).note_off(96, 0, 60).end_of_track();
const Bytes kGood = one_track(kNote);

// Each offset points at the field at fault, not at the start of its chunk. In a track whose first
// delta time is one byte, the status is at 23. For a meta event the type is then at 24, the length
// at 25 and the data at 26, so a tempo of the wrong length is reported at 25 and a tempo of zero
// at 26. For SMPTE divisions, byte 12 holds the negative frame rate and byte 13 the ticks a frame:
// 0xE700 is 25 frames of 0 ticks, hence 13.
INSTANTIATE_TEST_SUITE_P(
    Files, ReaderRefuses,
    testing::Values(
        BadCase{"NotAMidiFile", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 4, 'M', 'I', 'D', 'I'}, 0, "\"MThd\""},
        BadCase{"EmptyFile", Bytes{}, 0, "expected the header chunk"},
        BadCase{"SmpteFramesUnknown", one_track(kNote, 0xE028), 12, "SMPTE time of 24, 25, 29 (29.97) or 30 frames"},
        BadCase{"SmpteNoTicksAFrame", one_track(kNote, 0xE700), 13, "ticks a frame above 0"},
        BadCase{"DivisionZero", one_track(kNote, 0), 12, "above 0"},
        BadCase{"FormatThree", with_byte(kGood, 9, 3), 8, "format 0, 1 or 2"},
        BadCase{"HeaderShorterThanSix", with_byte(kGood, 7, 5), 4, "at least 6 bytes"},
        BadCase{"CutInsideTheDivision", cut(kGood, 13), 13, "the division"},
        BadCase{"NoTrackAtAll", cut(kGood, 14), 14, "expected track chunk 1"},
        BadCase{"NoTrackAndNoneAnnounced", with_byte(cut(kGood, 14), 11, 0), 10, "at least one track"},
        BadCase{"FirstChunkPastTheEnd",
                [] {
                  Bytes b = cut(kGood, 14);
                  // The chunk begins at 14, so its length is at 18, the expected offset.
                  // 0x00100000 is 1048576, while two data bytes follow. No track has been read
                  // yet, so this is an error, unlike an overlong last track chunk, which
                  // ReaderReadsPast expects to be read with a warning.
                  b.insert(b.end(), {'X', 'F', 'I', 'H', 0, 0x10, 0, 0, 1, 2});
                  return b;
                }(),
                18, "expected a chunk of 1048576 bytes, but the file ends after 2"},
        BadCase{"ChunkTypeNotLetters", with_byte(kGood, 14, 0x00), 14, "four-letter type"},
        BadCase{"DataByteWithoutRunningStatus", one_track(TrackWriter().raw(0, {0x3C, 0x40}).end_of_track()), 23,
                "no running status"},
        BadCase{"StatusWhereADataByteBelongs", one_track(TrackWriter().raw(0, {0x90, 0x3C, 0x90}).end_of_track()), 25,
                "found 0x90"},
        BadCase{"SystemMessageInAFile", one_track(TrackWriter().raw(0, {0xF4}).end_of_track()), 23, "status 0xF4"},
        BadCase{"DeltaTimeOfFiveBytes",
                without_first_delta(one_track(TrackWriter().raw(0, {0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 60, 1}))), 22,
                "more than 4 bytes"},
        BadCase{"TempoOfTwoBytes", one_track(TrackWriter().raw(0, {0xFF, 0x51, 0x02, 0x07, 0xA1}).end_of_track()), 25,
                "3 data bytes"},
        BadCase{"TempoZero", one_track(TrackWriter().tempo(0, 0).end_of_track()), 26, "above 0"},
        BadCase{"EndOfTrackWithData", one_track(TrackWriter().raw(0, {0xFF, 0x2F, 0x01, 0x00})), 25, "0 data bytes"}),
    [](const testing::TestParamInfo<BadCase>& info) { return info.param.name; });

// A file cut anywhere before its end is refused, or read with a warning, at or before
// the place of the cut: never read as if whole.
TEST(ReaderTruncation, EveryShorterPrefixIsRefusedOrWarnedAbout) {
  // The tracks mix text, tempo, program, running status, sysex and both note-off forms, so the
  // cuts below fall inside many kinds of field.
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
  // The whole file must read without a warning; otherwise the warnings found in the loop would
  // prove nothing about the cuts.
  ASSERT_TRUE(parse_smf(file).warnings.empty());
  // Starts with the empty file and stops one byte short of the whole one, which has just been
  // checked.
  for (std::size_t size = 0; size < file.size(); ++size) {
    try {
      const Smf smf = parse_smf(cut(file, size));
      ASSERT_FALSE(smf.warnings.empty()) << "a prefix of " << size << " bytes was read without a warning";
      // An offset equal to size is allowed, because a reader that runs out of data names the first
      // absent byte: a file cut to 13 bytes is refused at byte 13.
      for (const SmfWarning& w : smf.warnings) EXPECT_LE(w.offset, size) << w.text();
    } catch (const SmfError& e) {
      EXPECT_LE(e.offset(), size) << e.what();
    }
  }
}

// Every note of the file as "track/channel start-end key", in part order.
std::string notes_of(const Smf& smf) {
  // Two files give the same string just when their parts agree in track, channel, order and notes,
  // which lets the damaged files be compared with the valid one in a single check. Velocities are
  // left out.
  std::string s;
  for (const Part& p : collect_parts(smf))
    for (const Note& n : p.notes)
      s += std::to_string(p.track) + "/" + std::to_string(p.channel) + " " + std::to_string(n.start) + "-" +
           std::to_string(n.end) + " " + std::to_string(n.key) + "; ";
  return s;
}

// A format 1 file of a tempo track and a melody whose last event, a text, may be cut
// without losing a note.
const Bytes kValid = tvc::midi::smf(1, 480,
                                    {TrackWriter().tempo(0, 600000).end_of_track(),
                                     TrackWriter()
                                         .note_on(0, 0, 67, 90)
                                         .note_off(480, 0, 67)
                                         .note_on(0, 0, 69, 90)
                                         .note_off(240, 0, 69)
                                         .note_on(240, 0, 71, 90)
                                         .note_off(960, 0, 71)
                                         .text(0, 0x01, "the end")
                                         .end_of_track()});
// Gives the offset of the first match at or after from. Without a match it returns b.size(), as
// std::search then returns the end, so callers must look for bytes that are there.
std::size_t find_in(const Bytes& b, std::size_t from, const Bytes& what) {
  return static_cast<std::size_t>(std::search(b.begin() + static_cast<std::ptrdiff_t>(from), b.end(), what.begin(), what.end()) - b.begin());
}
// The first track chunk starts at 14, right after the header. Searching from 15 steps past its
// "MTrk" to the second one.
const std::size_t kSecondChunk = find_in(kValid, 15, {'M', 'T', 'r', 'k'});
// Starting at the second chunk keeps the tempo track out of the search. The leading 0x00 is the
// event's delta time, and warnings about a cut event name that byte.
const std::size_t kTextEvent = find_in(kValid, kSecondChunk, {0x00, 0xFF, 0x01});  // at its delta time

// chunk is the offset of the four-letter type, and the big-endian length follows it. The first
// byte is widened to unsigned before its shift by 24, since as a plain int it could reach the sign
// bit.
std::uint32_t chunk_length(const Bytes& b, std::size_t chunk) {
  return std::uint32_t{b[chunk + 4]} << 24 | b[chunk + 5] << 16 | b[chunk + 6] << 8 | b[chunk + 7];
}

// Rewrites the length alone and leaves the data as it is, so a case can make the two disagree. The
// shifts run 24, 16, 8, 0, highest byte first.
Bytes with_chunk_length(Bytes b, std::size_t chunk, std::uint32_t length) {
  for (int i = 0; i < 4; ++i) b[chunk + 4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(length >> (24 - 8 * i));
  return b;
}

// The last chunk's events cut to `events` bytes, its length saying so.
Bytes last_track_cut(std::size_t events) {
  // The 8 added bytes are the chunk's type and length. File and chunk end at the same byte, so the
  // reader meets a short track but no length that runs past the file.
  return with_chunk_length(cut(kValid, kSecondChunk + 8 + events), kSecondChunk, static_cast<std::uint32_t>(events));
}

Bytes appended(Bytes b, const Bytes& tail) {
  b.insert(b.end(), tail.begin(), tail.end());
  return b;
}

// RIFF stores its sizes lowest byte first, the reverse of the MIDI chunk lengths.
Bytes le32_bytes(std::size_t v) {
  Bytes b;
  tvc::put_le32(b, static_cast<std::uint32_t>(v));
  return b;
}

// RIFF, its size, RMID, a "data" chunk holding the file (padded to even), an INFO list.
Bytes rmid(const Bytes& smf) {
  // inner starts at byte 8 of the finished file, after "RIFF" and its size. That puts "data" at
  // 12, its size at 16 and the MIDI file at 20, the offsets the RMID cases expect.
  Bytes inner{'R', 'M', 'I', 'D', 'd', 'a', 't', 'a'};
  inner = appended(appended(inner, le32_bytes(smf.size())), smf);
  // RIFF chunks start at even offsets. The pad byte is not counted in the size written above, but
  // it is counted in the outer size below.
  if (smf.size() % 2) inner.push_back(0);
  inner = appended(inner, {'L', 'I', 'S', 'T', 4, 0, 0, 0, 'I', 'N', 'F', 'O'});
  return appended(appended(Bytes{'R', 'I', 'F', 'F'}, le32_bytes(inner.size())), inner);
}

// The 128-byte MacBinary header (name "song.mid", data fork length), the file padded to
// 128 bytes, and a resource fork.
Bytes macbinary(const Bytes& smf) {
  // Fields not set below stay zero. The header is 128 bytes long, so the MIDI file starts at byte
  // 128, which is where the warning is expected.
  Bytes b(128, 0);
  const std::string name = "song.mid", type = "Midi";
  b[1] = static_cast<std::uint8_t>(name.size());
  std::copy(name.begin(), name.end(), b.begin() + 2);
  std::copy(type.begin(), type.end(), b.begin() + 65);
  // The data fork length is big-endian at bytes 83 to 86 and gives the file's true size, without
  // the padding added below.
  for (int i = 0; i < 4; ++i) b[83 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(smf.size() >> (24 - 8 * i));
  b = appended(b, smf);
  // Rounds the file up to whole blocks of 128: 150 bytes give (150 + 127) / 128 = 2 blocks, so 256
  // bytes after the header, while exactly 128 bytes get no padding.
  b.resize(128 + (smf.size() + 127) / 128 * 128, 0);
  // The case for this wrapper expects a single warning, so neither the padding nor these bytes may
  // be reported as a tail after the last chunk.
  return appended(b, Bytes(256, 0xA5));
}

// The warnings are listed in the order the reader must give them, and the list is complete: one
// more or one fewer fails the test.
struct DamagedCase {
  const char* name;
  Bytes file;
  std::vector<std::pair<std::size_t, const char*>> warnings;  // offset, and a part of the text
};

void PrintTo(const DamagedCase& c, std::ostream* os) { *os << c.name; }

class ReaderReadsPast : public testing::TestWithParam<DamagedCase> {};

TEST_P(ReaderReadsPast, TheDefectWithAWarningAndKeepsEveryNote) {
  const DamagedCase& c = GetParam();
  // The undamaged file is the standard for the notes. It must read without warnings, so that those
  // of the damaged file come from the damage.
  const Smf valid = parse_smf(kValid);
  ASSERT_TRUE(valid.warnings.empty());
  const Smf smf = parse_smf(c.file);
  // Fatal because the loop indexes both lists by the same k.
  ASSERT_EQ(smf.warnings.size(), c.warnings.size());
  for (std::size_t k = 0; k < c.warnings.size(); ++k) {
    EXPECT_EQ(smf.warnings[k].offset, c.warnings[k].first) << smf.warnings[k].text();
    EXPECT_NE(smf.warnings[k].text().find(c.warnings[k].second), std::string::npos) << smf.warnings[k].text();
    // rfind with start 0 can match at the beginning alone, so this checks that the text opens with
    // the offset in decimal, followed by one in hexadecimal.
    EXPECT_EQ(smf.warnings[k].text().rfind("byte " + std::to_string(c.warnings[k].first) + " (0x", 0), 0u);
  }
  EXPECT_EQ(notes_of(smf), notes_of(valid));
  // Holds in format 0 as well, where both chunks must be kept, and where a third, unreadable chunk
  // is left out.
  EXPECT_EQ(smf.tracks.size(), 2u);
}

const std::size_t kEnd = kValid.size();

// The end-of-track event takes 4 bytes, hence kEnd - 4. Cutting at kTextEvent + 5 keeps the delta
// time, 0xFF, the type, the length and one letter, so the event is cut but no note is lost.
// Offsets count from the start of the outer file: the track count at byte 10 of a wrapped file is
// reported at 20 + 10. The chunk of four zeros holds a data byte without running status, refused
// elsewhere, but tolerated here because it lies past the header's count.
INSTANTIATE_TEST_SUITE_P(
    Defects, ReaderReadsPast,
    testing::Values(
        DamagedCase{"NoEndOfTrack", last_track_cut(chunk_length(kValid, kSecondChunk) - 4),
                    {{kEnd - 4, "the track has no end-of-track event: it ends here, at the end of its chunk"}}},
        DamagedCase{"EventCutByTheChunkEnd", appended(last_track_cut(kTextEvent + 5 - kSecondChunk - 8), {0, 0}),
                    {{kTextEvent, "the track chunk ends inside this event, and the track has no end-of-track event"},
                     {kTextEvent + 5, "2 bytes after the last chunk, not a chunk: left out"}}},
        DamagedCase{"HeaderCountOneTooHigh", with_byte(kValid, 11, 3),
                    {{10, "the header gives 3 tracks, but the file holds 2: every track chunk it holds is read"}}},
        DamagedCase{"HeaderCountOneTooLow", with_byte(kValid, 11, 1),
                    {{10, "the header gives 1 track, but the file holds 2: every track chunk it holds is read"}}},
        DamagedCase{"FormatZeroWithTwoTracks", with_byte(kValid, 9, 0),
                    {{10, "a format 0 file has one track, but this one has 2: they are read together"}}},
        DamagedCase{"FormatZeroWithTwoTrackChunksAnnouncedAsOne", with_byte(with_byte(kValid, 9, 0), 11, 1),
                    {{10, "the header gives 1 track, but the file holds 2: every track chunk it holds is read"}}},
        DamagedCase{"LastChunkPastTheEndOfTheFile",
                    with_chunk_length(kValid, kSecondChunk, chunk_length(kValid, kSecondChunk) + 1000),
                    {{kSecondChunk + 4, "the length gives a chunk of"}}},
        DamagedCase{"FileCutInsideTheLastEvent", cut(kValid, kTextEvent + 6),
                    {{kSecondChunk + 4, "but the file ends after"},
                     {kTextEvent, "the track chunk ends inside this event"}}},
        // As a sequencer wrote it: a ninth track chunk of zeros beside a header that gives eight.
        DamagedCase{"UnreadableTrackPastTheHeadersCount", appended(kValid, {'M', 'T', 'r', 'k', 0, 0, 0, 4, 0, 0, 0, 0}),
                    {{kEnd, "track chunk 3, past the 2 tracks the header gives, cannot be read: left out (byte "}}},
        DamagedCase{"ZerosAfterTheLastChunk", appended(kValid, Bytes(300, 0)),
                    {{kEnd, "300 bytes after the last chunk, not a chunk: left out"}}},
        DamagedCase{"ShortTailAfterTheLastChunk", appended(kValid, {'M', 'T'}),
                    {{kEnd, "2 bytes after the last chunk"}}},
        DamagedCase{"TextAfterTheLastChunk", appended(kValid, {'J', 'U', 'N', 'K', 0xFF, 0xFF, 0xFF, 0xFF, 1}),
                    {{kEnd, "9 bytes after the last chunk"}}},
        DamagedCase{"RiffRmidWrapper", rmid(kValid), {{20, "a RIFF \"RMID\" file"}}},
        DamagedCase{"RiffRmidWrapperOfADamagedFile", rmid(with_byte(kValid, 11, 3)),
                    {{20, "a RIFF \"RMID\" file"}, {20 + 10, "the header gives 3 tracks"}}},
        DamagedCase{"MacBinaryHeader", macbinary(kValid),
                    {{128, "a 128-byte MacBinary header stands before the MIDI file"}}}),
    [](const testing::TestParamInfo<DamagedCase>& info) { return info.param.name; });

TEST(ReaderReadsPast, RmidWithoutADataChunkIsRefused) {
  Bytes b = rmid(kValid);
  // Chunk types are case-sensitive, so one changed letter hides the chunk while all sizes stay
  // right. The error must name byte 12, where the first chunk inside the wrapper begins.
  b[12] = 'D';  // "Data" is not the chunk
  try {
    parse_smf(b);
    FAIL() << "read without an error";
  } catch (const SmfError& e) {
    EXPECT_EQ(e.offset(), 12u) << e.what();
    EXPECT_NE(std::string(e.what()).find("\"data\" chunk"), std::string::npos) << e.what();
  }
}

// The former refusals of events cut at their chunk's end: read up to the cut.
TEST(ReaderReadsPast, AnEventCutByItsChunkEndsTheTrackBeforeIt) {
  // The first note-on fills bytes 22 to 25, so the cut event starts at 26, and at 22 where it is
  // the first. The text announces 0x81 0x00, or 128 bytes, and has 2; the sysex announces 5 and
  // has 1.
  const struct {
    Bytes file;
    std::size_t offset;
    std::size_t events;
  } cases[] = {
      {one_track(TrackWriter().note_on(0, 0, 60, 100).raw(10, {0x80, 60})), 26, 1},          // a channel message
      {one_track(TrackWriter().note_on(0, 0, 60, 100).raw(0, {0xFF, 0x01, 0x81, 0x00, 'a', 'b'})), 26, 1},  // meta
      {one_track(TrackWriter().note_on(0, 0, 60, 100).raw(0, {0xF0, 0x05, 0x01})), 26, 1},  // sysex
      {one_track(TrackWriter().raw(0, {0x90, 60})), 22, 0},
  };
  for (const auto& c : cases) {
    const Smf smf = parse_smf(c.file);
    // The cut event and the absent end-of-track event share one warning.
    ASSERT_EQ(smf.warnings.size(), 1u);
    EXPECT_EQ(smf.warnings[0].offset, c.offset) << smf.warnings[0].text();
    // Events before the cut are kept, and the incomplete one is not stored with made-up data.
    EXPECT_EQ(smf.tracks[0].channel_events.size(), c.events);
  }
}

TEST(ReaderSmpte, TicksASecondFromFramesAndTicksAFrameWhateverTheTempo) {
  const struct {
    // The high byte is the frame rate as a negative number and the low byte the ticks a frame:
    // 0xE7 is -25 and 0x28 is 40, so 1000 ticks a second. 0xE3 is -29, which stands for 30000/1001
    // frames, so 100 ticks a frame give about 2997.003.
    std::uint16_t division;
    double ticks_per_second;
  } cases[] = {{0xE728, 25 * 40}, {0xE850, 24 * 80}, {0xE20A, 30 * 10}, {0xE364, 30000.0 / 1001 * 100}};  // -29: 29.97 frames a second
  for (const auto& c : cases) {
    // The tempo of one second a quarter must not alter the time of a tick, which SMPTE divisions
    // fix by themselves. It does make ticks a quarter equal ticks a second, which the division
    // check at the end of the loop uses.
    const Smf smf = parse_smf(one_track(TrackWriter().tempo(0, 1000000).note_on(0, 0, 60, 9).note_off(3000, 0, 60)
                                            .end_of_track(),
                                        c.division));
    EXPECT_NEAR(smf.ticks_per_second, c.ticks_per_second, 1e-3) << std::hex << c.division;
    const TempoMap tempo = tempo_map(smf, 0);
    // The tolerance is relative, one part in 10^9 of the expected time: 3000 ticks last 3 seconds
    // at 1000 a second, but 10 seconds at 300.
    EXPECT_NEAR(tempo.seconds(3000), 3000 / c.ticks_per_second, 1e-9 * 3000 / c.ticks_per_second);
    // Bars count quarter notes at the file's first tempo: here a second each.
    EXPECT_EQ(smf.division, std::lround(c.ticks_per_second));
  }
}

TEST(ReaderFormatOne, TempoTrackFirstAndNotesPairedAcrossTheOffForms) {
  // Delta times in the second track add up to note-offs at 100 and 150, a drum note at 150 and the
  // end of the track at 150 + 200 = 350.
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
  // The name and the tempo count, while the end-of-track event is not kept among the meta events.
  EXPECT_EQ(smf.tracks[0].meta_events.size(), 2u);
  const std::vector<Part> parts = collect_parts(smf);
  // Both parts come from the second track, one for each channel that plays. The tempo track has no
  // notes and gives no part.
  ASSERT_EQ(parts.size(), 2u);
  // Two note-ons of one key: the first note-off ends the first of them.
  ASSERT_EQ(parts[0].notes.size(), 2u);
  EXPECT_EQ(parts[0].notes[0].end, 100u);
  // The second release is a note-on with velocity 0, which must end a note just as a note-off
  // does.
  EXPECT_EQ(parts[0].notes[1].end, 150u);
  EXPECT_EQ(parts[0].unended, 0);
  // A note never released ends with its track.
  EXPECT_EQ(parts[1].channel, 9);
  EXPECT_EQ(parts[1].notes[0].end, 350u);
  EXPECT_EQ(parts[1].unended, 1);
}

TEST(ReaderFormatOne, NoteOffsOfNotesThatDoNotSoundChangeNothing) {
  // The matching release comes at 10 + 10 + 10 = 30. The strays at 0, 10 and 20 come before it and
  // the repeated one at 40 after it, so a release matched by key or by channel alone would show in
  // the note's end.
  const Smf smf = parse_smf(tvc::midi::smf(0, 480,
                                           {TrackWriter()
                                                .note_off(0, 5, 60)  // a channel that plays no note
                                                .note_on(0, 0, 60, 90)
                                                .note_off(10, 0, 61)  // a key that does not sound
                                                .note_off(10, 5, 60)
                                                .note_off(10, 0, 60)
                                                .note_off(10, 0, 60)  // released already
                                                .end_of_track()}));
  const std::vector<Part> parts = collect_parts(smf);
  // Channel 5 has note-offs but no note-on, so it must not become an empty part.
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(parts[0].channel, 0);
  ASSERT_EQ(parts[0].notes.size(), 1u);
  // The second release at 40 must not lengthen a note that has already ended.
  EXPECT_EQ(parts[0].notes[0].end, 30u);
  EXPECT_EQ(parts[0].unended, 0);
}

}  // namespace
}  // namespace tvcmelody
