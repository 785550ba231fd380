// Which part tvcmelody takes for the melody: arrangements written with mido and tunes
// written by abc2midi, where the tune has fewer notes than what plays around it; the
// words of names in the spellings real files use; and what the command says about
// the choice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "midi_write.h"
#include "parts.h"
#include "role.h"
#include "role_names.h"
#include "smf.h"
#include "support.h"
#include "timeline.h"

namespace tvcmelody::test {
namespace {

using tvc::midi::TrackWriter;

constexpr const char* kAbc2midi = ABC2MIDI_BINARY;
constexpr const char* kPython = SYSTEM_PYTHON;
constexpr const char* kMidiTool = MIDI_TOOL_SCRIPT;

// A reel with chord symbols: abc2midi plays them on a chord channel and a bass
// channel of their own, with more notes than the tune. Its title says "Chord", and
// abc2midi gives the tune's track the title's name: a name that only repeats the title
// says nothing about the part.
constexpr const char* kReel = R"(X:1
T:The Chord Reel
M:4/4
L:1/8
Q:1/4=180
K:G
"G"DGGF G2BG|"C"c2ec "G"BGGB|"Am"A2cA "D7"FADF|"G"G2GF G4:|
"G"gfgd B2dB|"C"cBce "G"dBGB|"Am"ABcA "D7"BAGF|"G"G2GF G4:|
)";

// A slow air in 3/4 that lies low, under its own chords.
constexpr const char* kAir = R"(X:2
T:Low Air
M:3/4
L:1/4
Q:1/4=80
K:D
"D"D2 F|"G"G2 B|"A7"A>G F|"D"D3|"Bm"F2 A|"Em"G2 E|"A7"E>F E|"D"D3|]
)";

// A song in two voices: words under the tune, a descant of single notes above it
// throughout. abc2midi writes the words as text events in the tune's track.
constexpr const char* kSong = R"(X:3
T:Song with words
M:4/4
L:1/8
Q:1/4=100
K:G
V:1
G2 AB c2 B2 | A2 GA B4 | d2 cB A2 G2 | A6 z2 |
w: Ev-ery morn-ing I go out, o-ver hills and far a-way
G2 AB c2 B2 | A2 GA B4 | d2 cB A2 F2 | G6 z2 |]
w: sing-ing songs of love and doubt, home a-gain to stay
V:2
g4 e4 | f4 g4 | a4 f4 | d8 | g4 e4 | f4 g4 | a4 d'4 | b8 |]
)";

// A song of half notes with its words over chords: abc2midi's bass falls on every
// syllable too, on the beats the tune takes, but the words are the tune's.
constexpr const char* kHymn = R"(X:4
T:Half Note Hymn
M:4/4
L:1/2
K:G
"G"G B|"C"c e|"G"d B|"D7"A2|"G"G B|"C"c e|"D7"d A|"G"G2|]
w: Praise the morn-ing, light a-bove, praise the day and all we love
)";

struct Song {
  const char* name;
  const char* abc;          // an ABC tune for abc2midi, or nullptr
  const char* arrangement;  // midi_tool.py song KIND, or nullptr
  int seed;
  int track, channel;  // the melody's, counted from 1
  const char* reason;  // a part of what the choice says
};

void PrintTo(const Song& s, std::ostream* os) { *os << s.name; }

class MelodyChoice : public testing::TestWithParam<Song> {};

TEST_P(MelodyChoice, TakesTheTune) {
  const Song& s = GetParam();
  ASSERT_NE(std::string(kAbc2midi), "") << "abc2midi is missing: apt-get install abcmidi";
  ASSERT_NE(std::string(kPython), "") << "/usr/bin/python3 is missing: apt-get install python3-mido";
  TempDir dir;
  if (s.abc) {
    write_file(dir.file("song.abc"), std::string(s.abc));
    run_ok(helper(kAbc2midi), {"song.abc", "-o", "song.mid", "-silent"}, dir.path());
  } else {
    run_ok(helper(kPython), {kMidiTool, "song", s.arrangement, std::to_string(s.seed), dir.file("song.mid")}, dir.path());
  }
  const Smf smf = read_smf(dir.file("song.mid"));
  const std::vector<Part> parts = collect_parts(smf);
  const Choice c = choose_melody(smf, parts, part_roles(smf, parts), {});
  EXPECT_EQ(std::to_string(c.part->track + 1) + "/" + std::to_string(c.part->channel + 1),
            std::to_string(s.track) + "/" + std::to_string(s.channel));
  EXPECT_NE(choice_reason(smf, parts, c).find(s.reason), std::string::npos) << choice_reason(smf, parts, c);
  // The words are the tune's alone, whatever else plays on their beats.
  const std::vector<Role> roles = part_roles(smf, parts);
  for (std::size_t k = 0; k < parts.size(); ++k) {
    if (&parts[k] == c.part) continue;
    EXPECT_EQ(roles[k].reason.find("lyrics"), std::string::npos) << "part " << k + 1 << ": " << roles[k].reason;
  }
  EXPECT_EQ(c.runner_up, nullptr) << "a runner-up close to the tune: " << choice_reason(smf, parts, c);
  // The default is the part the table of --list puts first.
  EXPECT_EQ(&choose_part(smf, parts, {}), c.part);
}

INSTANTIATE_TEST_SUITE_P(
    Songs, MelodyChoice,
    testing::Values(
        Song{"PopNamed", nullptr, "pop", 1, 2, 1, "named MELODY"},
        Song{"PopWithoutNames", nullptr, "pop-unnamed", 2, 2, 1, "one note at a time"},
        Song{"ArpeggiosAboveTheTune", nullptr, "arpeggio", 3, 1, 1, "one note at a time"},
        Song{"PianoLeftHandBusier", nullptr, "piano", 4, 3, 1, "one note at a time"},
        Song{"NamesInSpanishAndGerman", nullptr, "foreign", 5, 3, 1, "named Melodia"},
        Song{"KaraokeWordsTrack", nullptr, "karaoke", 6, 3, 1, "follows the lyrics"},
        Song{"HighIntroFill", nullptr, "fill", 7, 3, 1, "one note at a time"},
        Song{"GameBandInOneTrack", nullptr, "band", 8, 1, 1, "one note at a time"},
        Song{"RiffAboveTheTune", nullptr, "riff", 9, 3, 1, "one note at a time"},
        Song{"VocalBesideAGuitarSolo", nullptr, "solo", 10, 3, 1, "named Vocal"},
        Song{"AbcReelWithChords", kReel, nullptr, 0, 2, 1, "one note at a time"},
        Song{"AbcLowAirWithChords", kAir, nullptr, 0, 2, 1, "one note at a time"},
        Song{"AbcWordsUnderADescant", kSong, nullptr, 0, 2, 1, "follows the lyrics"},
        Song{"AbcHalfNotesWithWordsOverABass", kHymn, nullptr, 0, 2, 1, "follows the lyrics"}),
    [](const testing::TestParamInfo<Song>& info) { return info.param.name; });

// abc2midi writes a tune with words as a karaoke file, its time signature and every
// note a tick late: the tune still starts in bar 1, and each bar where the score has it.
TEST(BarsOfAnAbcTune, WithWordsCountFromTheFirstBar) {
  ASSERT_NE(std::string(kAbc2midi), "") << "abc2midi is missing: apt-get install abcmidi";
  TempDir dir;
  write_file(dir.file("song.abc"), std::string(kSong));
  run_ok(helper(kAbc2midi), {"song.abc", "-o", "song.mid", "-silent"}, dir.path());
  const Smf smf = read_smf(dir.file("song.mid"));
  const Metre metre(smf.division, time_signatures(smf, 1));
  std::vector<std::uint64_t> onsets;
  for (const ChannelEvent& e : smf.tracks[1].channel_events)
    if (e.is_note_on() && e.channel == 0) onsets.push_back(e.tick);
  ASSERT_EQ(onsets.size(), 30u);
  EXPECT_EQ(metre.at(onsets.front()), "bar 1 beat 1");
  EXPECT_EQ(metre.bar_at(onsets[5]), 2u);   // G2 AB c2 B2 | A2 ...
  EXPECT_EQ(metre.bar_at(onsets[29]), 8u);  // ... G6 z2 |]
}

// A tune of quarter notes whose first note never ends, over a bass line: the note
// held to the end does not make chords of the tune.
TEST(MelodyChoiceOfAFile, ALostNoteOffDoesNotMakeChords) {
  TrackWriter tune, bass;
  tune.note_on(0, 0, 84, 90);  // a key the tune plays nowhere else
  for (int k = 0; k < 64; ++k) {
    const int key = 72 + (k * 5) % 8, low = 36 + (k * 3) % 7;
    tune.note_on(k == 0 ? 480 : 0, 0, key, 90).note_off(470, 0, key).raw(10, {0xB0, 64, 0});
    bass.note_on(0, 1, low, 90).note_off(470, 1, low).raw(10, {0xB1, 64, 0});
  }
  const Smf smf = parse_smf(tvc::midi::smf(1, 480, {tune.end_of_track(), bass.end_of_track()}));
  const std::vector<Part> parts = collect_parts(smf);
  ASSERT_EQ(parts.at(0).unended, 1);
  const Choice c = choose_melody(smf, parts, part_roles(smf, parts), {});
  EXPECT_EQ(c.part, &parts[0]);
  EXPECT_NE(c.role.reason.find("one note at a time"), std::string::npos) << c.role.reason;
}

Bytes bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

TEST(NameWords, SplitsAndFoldsAsFilesSpellThem) {
  EXPECT_EQ(name_words(bytes("LeadVox 2")), (std::vector<std::string>{"lead", "vox", "2"}));
  EXPECT_EQ(name_words(bytes("Melody1/RH")), (std::vector<std::string>{"melody", "1", "rh"}));
  EXPECT_EQ(name_words(bytes("Melod\xC3\xAD" "a")), (std::vector<std::string>{"melodia"}));  // UTF-8
  EXPECT_EQ(name_words(bytes("Melod\xED" "a")), (std::vector<std::string>{"melodia"}));      // Latin-1
  EXPECT_EQ(name_words(bytes("K\xC3\xADs\xC3\xA9ret \xC5\x91")), (std::vector<std::string>{"kiseret", "o"}));
  EXPECT_EQ(name_words(bytes("\xC3")), (std::vector<std::string>{"a"}));  // a UTF-8 lead byte at the end: Latin-1
  EXPECT_EQ(plain_name(bytes("\xC3\x9C" "bers\xC3\xA4tze \xE2\x99\xAA")), "Ubersatze ?");
}

TEST(NameWords, LeanTowardsTheMelodyOrAway) {
  struct Row {
    const char* name;
    int leaning;
  };
  const Row rows[] = {
      {"MELODY", +1},       {"Melodie", +1},        {"Melod\xC3\xAD" "a", +1}, {"Lead Vocal", +1},
      {"LeadVox", +1},      {"Piano RH", +1},       {"Solo Violin", +1},       {"Gesang", +1},
      {"Soprano", +1},      {"Right hand", +1},     {"\xE3\x83\xA1\xE3\x83\xAD\xE3\x83\x87\xE3\x82\xA3", +1},
      {"Theme 2", +1},      {"Chords", -1},         {"Piano LH", -1},          {"Accomp.", -1},
      {"Begleitung", -1},   {"K\xC3\xADs\xC3\xA9ret", -1}, {"Bajo", -1},       {"Drums", -1},
      {"Rhythm Guitar", -1}, {"Strings", -1},       {"String Melody", +1},     {"Melody Strings", +1},
      {"Strings (bass)", -1},       {"Harmony", -1},           {"Arpeggio", -1},
      {"Main gauche", -1},  {"Bassoon", 0},         {"Harmonica", 0},          {"Accordion", 0},
      {"Backing Vocals", 0}, {"Voice Oohs", 0},     {"Lead 8 (bass + lead)", 0}, {"Track 1", 0},
      {"Piano", 0},         {"", 0},              {"Guitar Solo", +1},
  };
  for (const Row& row : rows) EXPECT_EQ(name_leaning(bytes(row.name)), row.leaning) << row.name;
  // A solo leans less than a name that says melody or voice.
  for (const char* name : {"Solo", "Guitar Solo", "Soloist"}) EXPECT_TRUE(names_only_a_solo(bytes(name))) << name;
  for (const char* name : {"Voice 1 (Soloist)", "Solo Vocal", "Melody", "Solo Bass", "Bass"})
    EXPECT_FALSE(names_only_a_solo(bytes(name))) << name;
}

TEST(ProgramLeaning, VoicesAndLeadsTowardsPadsAndBassesAway) {
  EXPECT_GT(program_leaning(73), 0);  // Flute
  EXPECT_GT(program_leaning(80), 0);  // Lead 1 (square)
  EXPECT_GT(program_leaning(65), 0);  // Alto Sax
  EXPECT_EQ(program_leaning(0), 0);   // Acoustic Grand Piano
  EXPECT_EQ(program_leaning(-1), 0);  // none
  EXPECT_LT(program_leaning(33), 0);  // Electric Bass (finger)
  EXPECT_LT(program_leaning(89), 0);  // Pad 2 (warm)
  EXPECT_LT(program_leaning(48), 0);  // String Ensemble 1
}

ProgramRun tvcmelody(const TempDir& dir, const std::vector<std::string>& args) {
  return run_in(program_from_environment("TVCMELODY"), args, dir.path());
}

// The same tune on two tracks, a flute's and a violin's: the first is taken, and the
// summary names the other, the same notes, and the option that takes it.
TEST(ChoiceReport, NamesACloseRunnerUpAndTheOptionThatTakesIt) {
  TempDir dir;
  auto tune = [](TrackWriter t) {
    for (int key : {67, 69, 71, 72, 74, 72, 71, 69, 67, 66, 67, 69})
      t.note_on(0, 0, key, 90).note_off(480, 0, key);
    return t.end_of_track();
  };
  TrackWriter chords;
  for (int k = 0; k < 12; ++k)
    chords.note_on(0, 1, 48, 70).note_on(0, 1, 52, 70).note_on(0, 1, 55, 70).note_off(480, 1, 48).note_off(0, 1, 52)
        .note_off(0, 1, 55);
  write_file(dir.file("song.mid"),
             tvc::midi::smf(1, 480, {TrackWriter().tempo(0, 500000).end_of_track(),
                                     tune(TrackWriter().program(0, 0, 73)), tune(TrackWriter().program(0, 0, 40)),
                                     chords.end_of_track()}));
  const ProgramRun r = tvcmelody(dir, {"song.mid", "melody.mid"});
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1),
            "melody: track 2, channel 1, 12 notes (one note at a time; close: track 3, channel 1 "
            "(one note at a time, the same notes as track 2), try --track 3)\n");
  const ProgramRun taken = tvcmelody(dir, {"--track", "3", "song.mid", "melody.mid"});
  EXPECT_EQ(taken.out.substr(0, taken.out.find('\n') + 1), "melody: track 3, channel 1, 12 notes\n");
}

}  // namespace
}  // namespace tvcmelody::test
