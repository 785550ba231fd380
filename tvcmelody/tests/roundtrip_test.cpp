// Real files written by other programs (abc2midi from ABC tunes, mido), through
// tvcmelody and then midi2tvc: the listing must play the melody that mido finds in the
// source, at the source's speed, within a TVC unit at every note.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "listing.h"
#include "support.h"
#include "tvc_model.h"

namespace tvcmelody::test {
namespace {

constexpr const char* kAbc2midi = ABC2MIDI_BINARY;
constexpr const char* kPython = SYSTEM_PYTHON;
constexpr const char* kMidiTool = MIDI_TOOL_SCRIPT;

// Chords, rolled by abc2midi, at a tempo where no eighth note is a whole number of units.
constexpr const char* kChords = R"(X:1
T:Chords
M:3/4
L:1/8
Q:1/4=130
K:G
[GBd]2 [Ac]B A2 | [FAd]4 z2 | G>A B/c/d [gb]2 | [DGB]2 BA G2 |
GABc d2 | e2 d2 B2 | [ce]2 [Bd]2 [Ac]2 | [GB]6 |]
)";

constexpr const char* kTempoChange = R"(X:2
T:Tempo change
M:4/4
L:1/8
Q:1/4=90
K:D
DEFG A2B2 | A4 F4 | [Q:1/4=160] defg a2b2 | a4 f4 | [Q:1/4=60] d2 A2 F4 |]
)";

constexpr const char* kVoices = R"(X:3
T:Voices
M:2/4
L:1/8
Q:1/4=110
K:C
V:1 name="Tune"
cdef | g2g2 | agfe | d4 | cdef | g2g2 | agfe | c4 |]
V:2 name="Bass"
C,2G,2 | C,2E,2 | F,2C,2 | G,4 | C,2G,2 | C,2E,2 | F,2G,2 | C,4 |]
V:3 name="Drone"
C8 | C8 | C8 | C8 |]
)";

// Notes longer than the TVC's longest, and rests longer than a gap can hold.
constexpr const char* kLong = R"(X:4
T:Long notes and rests
M:4/4
L:1/4
Q:1/4=72
K:F
F A c2 | f4 | z4 | e2 z2 | d/e/f/g/ a2 | z2 c2 | F4- | F4 |]
)";

// Above the TVC's highest note: the whole tune moves down an octave.
constexpr const char* kHigh = R"(X:5
T:High
M:4/4
L:1/8
Q:1/4=120
K:C
c'''d'''e'''f''' g'''4 | e'''d'''c'''b'' c'''4 | g''a''b''c''' d'''2 z2 | c'''8 |]
)";

struct Source {
  const char* name;
  const char* abc;      // an ABC tune for abc2midi, or nullptr
  const char* fixture;  // a file midi_tool.py makes with mido, or nullptr
  std::vector<std::string> options;
  int track, channel;  // where the melody is, counted from 1
  int transpose;       // what tvcmelody should choose or was told
  double speed = 100;
};

void PrintTo(const Source& s, std::ostream* os) { *os << s.name; }

struct Sound {
  int code;           // pitch code, tvc::kRestPitch for a rest
  double start, end;  // TVC units from the first note
};

std::string describe(const Sound& s) {
  std::ostringstream out;
  out << s.code << " [" << s.start << ", " << s.end << ")";
  return out.str();
}

// The oracle's "KEY START END" lines in seconds, as sounds with the rests between them.
std::vector<Sound> expected_sounds(const std::string& lines, int transpose, double speed) {
  std::istringstream in(lines);
  std::vector<Sound> sounds;
  int key;
  double start, end, origin = -1;
  const double scale = 100.0 / speed / tvc::kUnitSeconds;
  while (in >> key >> start >> end) {
    if (origin < 0) origin = start;
    const Sound note{tvc::listed_pitch_code(key + transpose), (start - origin) * scale, (end - origin) * scale};
    if (!sounds.empty() && sounds.back().end < note.start)
      sounds.push_back({tvc::kRestPitch, sounds.back().end, note.start});
    sounds.push_back(note);
  }
  return sounds;
}

std::vector<Sound> listing_sounds(const tvc::Listing& listing) {
  std::vector<int> durations;
  for (const tvc::Pair& p : listing.pairs) durations.push_back(p.duration);
  const std::vector<double> starts =
      tvc::pair_starts(durations, tvc::first_sound_lead(listing.lines.size()));
  std::vector<Sound> sounds;
  for (std::size_t k = 0; k < listing.pairs.size(); ++k) {
    const tvc::Pair& p = listing.pairs[k];
    const double end = k + 1 < starts.size()
                           ? starts[k + 1]
                           : starts[k] + tvc::pair_units(p.duration, tvc::place_of(k, listing.pairs.size()));
    sounds.push_back({p.pitch, starts[k], end});
  }
  return sounds;
}

// Every note of the source starts near a pair of its pitch; every pair sounds within a
// note of its pitch, or a rest. Near: within base units, and rate of the time so far.
void expect_same_melody(const std::vector<Sound>& expected, const std::vector<Sound>& actual, double base = 1.0,
                        double rate = 0.0) {
  ASSERT_FALSE(expected.empty());
  ASSERT_FALSE(actual.empty());
  auto near = [&](double a, double e) { return std::abs(a - e) <= base + rate * e; };
  for (const Sound& e : expected) {
    if (e.code == tvc::kRestPitch) continue;
    const bool found = std::any_of(actual.begin(), actual.end(),
                                   [&](const Sound& a) { return a.code == e.code && near(a.start, e.start); });
    EXPECT_TRUE(found) << "no pair starts with the source's note " << describe(e);
  }
  for (const Sound& a : actual) {
    const double middle = (a.start + a.end) / 2;
    const bool inside = std::any_of(expected.begin(), expected.end(), [&](const Sound& e) {
      return e.code == a.code && middle >= e.start - base - rate * e.start && middle <= e.end + base + rate * e.end;
    });
    EXPECT_TRUE(inside) << "the pair " << describe(a) << " plays what the source does not";
  }
  EXPECT_TRUE(near(actual.back().end, expected.back().end) || std::abs(actual.back().end - expected.back().end) <= 1.5)
      << describe(actual.back()) << " ends apart from " << describe(expected.back());
}

struct FileNote {
  long key, start, end;  // ticks
};

// "DIVISION TEMPO" and the notes, as midi_tool.py read prints them.
struct MelodyFile {
  long tempo = 0;
  std::vector<FileNote> notes;
};
MelodyFile melody_file_notes(const std::string& lines) {
  std::istringstream in(lines);
  long division = 0;
  MelodyFile file;
  in >> division >> file.tempo;
  EXPECT_EQ(division, 125);
  // About 5 ticks to a TVC unit of 20.096 ms: a little slower, so that the file's last
  // note starts where the TVC plays it.
  EXPECT_GE(file.tempo, 502400);
  EXPECT_LE(file.tempo, 502400 * 1.25);
  std::vector<FileNote>& notes = file.notes;
  FileNote n;
  while (in >> n.key >> n.start >> n.end) notes.push_back(n);
  return file;
}

// midi2tvc read every group as mido does: each note and each gap ticks div 5.
void expect_pairs_of(const std::vector<FileNote>& notes, const tvc::Listing& listing) {
  std::vector<std::pair<int, long>> pairs;
  for (std::size_t k = 0; k < notes.size(); ++k) {
    pairs.push_back({tvc::listed_pitch_code(static_cast<int>(notes[k].key)), (notes[k].end - notes[k].start) / 5});
    const long gap = k + 1 < notes.size() ? notes[k + 1].start - notes[k].end : 0;
    if (gap > 0) pairs.push_back({tvc::kRestPitch, gap / 5});
  }
  ASSERT_EQ(pairs.size(), listing.pairs.size());
  for (std::size_t k = 0; k < pairs.size(); ++k) {
    EXPECT_EQ(listing.pairs[k].pitch, pairs[k].first) << "pair " << k;
    EXPECT_EQ(listing.pairs[k].duration, pairs[k].second) << "pair " << k;
  }
}

// What a MIDI player sounds, in TVC units: at 502400 microseconds a quarter the file's 5
// ticks are one.
std::vector<Sound> file_sounds(const MelodyFile& file) {
  const std::vector<FileNote>& notes = file.notes;
  const double scale = file.tempo / 502400.0 / 5.0;
  std::vector<Sound> sounds;
  for (const FileNote& n : notes) {
    const double start = (n.start - notes.front().start) * scale, end = (n.end - notes.front().start) * scale;
    if (!sounds.empty() && sounds.back().end < start) sounds.push_back({tvc::kRestPitch, sounds.back().end, start});
    sounds.push_back({tvc::listed_pitch_code(static_cast<int>(n.key)), start, end});
  }
  return sounds;
}

class RoundTrip : public testing::TestWithParam<Source> {};

TEST_P(RoundTrip, ListingPlaysTheSourceMelody) {
  const Source& s = GetParam();
  ASSERT_NE(std::string(kAbc2midi), "") << "abc2midi is missing: apt-get install abcmidi";
  ASSERT_NE(std::string(kPython), "") << "/usr/bin/python3 is missing: apt-get install python3-mido";
  TempDir dir;
  const std::string song = dir.file("song.mid");
  if (s.abc) {
    write_file(dir.file("song.abc"), std::string(s.abc));
    run_ok(helper(kAbc2midi), {"song.abc", "-o", "song.mid", "-silent"}, dir.path());
  } else {
    run_ok(helper(kPython), {kMidiTool, "make", s.fixture, song}, dir.path());
  }
  std::vector<std::string> convert = s.options;
  convert.insert(convert.end(), {"song.mid", "melody.mid"});
  const ProgramRun made = run_ok(program_from_environment("TVCMELODY"), convert, dir.path());
  EXPECT_EQ(made.err, "");
  const std::string shift = (s.transpose > 0 ? "+" : "") + std::to_string(s.transpose);
  EXPECT_NE(made.out.find("transposition: " + shift + " semitones"), std::string::npos) << made.out;
  const std::string chosen = "melody: track " + std::to_string(s.track);
  EXPECT_TRUE(made.out.starts_with(chosen + " ") || made.out.starts_with(chosen + ",")) << made.out;

  run_ok(program_from_environment("MIDI2TVC"), {"melody.mid"}, dir.path());
  const tvc::Listing listing = tvc::read_listing(dir.file("tvcsound.txt"));
  const ProgramRun oracle = run_ok(
      helper(kPython), {kMidiTool, "melody", song, std::to_string(s.track), std::to_string(s.channel)}, dir.path());
  const std::vector<Sound> expected = expected_sounds(oracle.out, s.transpose, s.speed);
  expect_same_melody(expected, listing_sounds(listing));

  // The melody file is a MIDI file that mido reads: the groups midi2tvc read, played
  // by a MIDI player close to the source's time (its pairs a little shorter than the
  // TVC's, its tempo a little slower), its last note where the TVC plays it.
  const ProgramRun read_back = run_ok(helper(kPython), {kMidiTool, "read", dir.file("melody.mid")}, dir.path());
  const MelodyFile file = melody_file_notes(read_back.out);
  expect_pairs_of(file.notes, listing);
  const std::vector<Sound> heard = file_sounds(file);
  expect_same_melody(expected, heard, 2.0, 0.03);
  const std::vector<Sound> played = listing_sounds(listing);
  const auto last_note = [](const std::vector<Sound>& sounds) {
    return std::find_if(sounds.rbegin(), sounds.rend(), [](const Sound& x) { return x.code != tvc::kRestPitch; })->start;
  };
  EXPECT_NEAR(last_note(heard), last_note(played), 0.05);

  // The size tvcmelody foretold is the listing's, and the program's that tvccas stores.
  const std::string size = read_file(dir.file("tvcsound.txt"));
  const std::string last_line = std::to_string(listing.lines.back().number);
  const ProgramRun cas = run_ok(program_from_environment("TVCCAS"), {"tvcsound.txt", "song.cas"}, dir.path());
  const std::string program = "a BASIC program of ";
  ASSERT_NE(cas.out.find(program), std::string::npos) << cas.out;
  const std::string bytes = cas.out.substr(cas.out.find(program) + program.size(), cas.out.find(" bytes") - cas.out.find(program) - program.size());
  EXPECT_NE(made.out.find("listing: " + std::to_string(size.size()) + " characters, data lines 300 to " + last_line +
                          ", a program of " + bytes + " bytes in the TVC's memory\n"),
            std::string::npos)
      << made.out << cas.out;
}

INSTANTIATE_TEST_SUITE_P(
    Files, RoundTrip,
    testing::Values(Source{"AbcChords", kChords, nullptr, {}, 1, 1, 0},
                    Source{"AbcChordsAtDoubleSpeed", kChords, nullptr, {"--speed", "200"}, 1, 1, 0, 200},
                    Source{"AbcTempoChange", kTempoChange, nullptr, {}, 1, 1, 0},
                    Source{"AbcVoicesBassTrack", kVoices, nullptr, {"--track", "3"}, 3, 2, 0},
                    Source{"AbcVoicesDefault", kVoices, nullptr, {}, 2, 1, 0},
                    Source{"AbcLongNotesAndRests", kLong, nullptr, {}, 1, 1, 0},
                    Source{"AbcHigh", kHigh, nullptr, {}, 1, 1, -12},
                    Source{"AbcHighTransposedByHand", kHigh, nullptr, {"--transpose", "-24"}, 1, 1, -24},
                    Source{"MidoOffFormsBesideDrums", nullptr, "offs", {}, 1, 1, 0},
                    Source{"MidoFormatTwoSecondSong", nullptr, "songs", {"--track", "2"}, 2, 1, 0},
                    Source{"MidoLegato", nullptr, "legato", {"--chord", "high"}, 2, 1, 0}),
    [](const testing::TestParamInfo<Source>& info) { return info.param.name; });

}  // namespace
}  // namespace tvcmelody::test
