// tvcsong as a user runs it: for a table of songs its files equal, byte for byte, those
// that tvcmelody, midi2tvc, tvcplay and tvccas write one after the other; its errors
// leave nothing behind; its picture shows the song's parts, the choice, the changes and
// the bars where the song has them. The program comes from the environment
// (TVCSONG_PROGRAM, under Wine TVCSONG_LAUNCHER), the four it is compared with too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fixture.h"
#include "run_program.h"
#include "songs.h"

namespace {

using tvctest::read_file;
using tvctest::TempDir;
using tvctest::write_file;

tvctest::RunResult run_ok(const char* program, const std::vector<std::string>& args, const std::string& directory) {
  tvctest::RunResult r = tvctest::run_in(tvctest::program_from_environment(program), args, directory);
  EXPECT_EQ(r.exit_status, 0) << program << ": " << r.err;
  return r;
}

tvctest::RunResult tvcsong(const std::vector<std::string>& args, const std::string& directory) {
  return tvctest::run_in(tvctest::program_from_environment("TVCSONG"), args, directory);
}

std::string abc2midi(const char* abc, const TempDir& dir) {
  write_file(dir.file("tune.abc"), abc);
  tvctest::RunOptions helper;
  helper.program = ABC2MIDI_BINARY;
  tvctest::run_in(helper, {"tune.abc", "-o", "tune.mid", "-silent"}, dir.path());
  return read_file(dir.file("tune.mid"));
}

struct Song {
  const char* name;
  std::string (*make)();  // nullptr: abc is the tune
  const char* abc;
  std::vector<std::string> options;
  std::string part;  // the summary's first line
};

void PrintTo(const Song& s, std::ostream* os) { *os << s.name; }

std::string song_bytes(const Song& s, const TempDir& dir) { return s.make ? s.make() : abc2midi(s.abc, dir); }

// What the four programs write, in a row, in a directory of their own.
std::map<std::string, std::string> four_programs(const Song& s, const std::string& song) {
  const TempDir dir;
  write_file(dir.file("song.mid"), song);
  std::vector<std::string> melody = s.options;
  melody.push_back("song.mid");
  run_ok("TVCMELODY", melody, dir.path());
  run_ok("MIDI2TVC", {"song.melody.mid"}, dir.path());
  run_ok("TVCPLAY", {"tvcsound.txt", "preview.wav"}, dir.path());
  run_ok("TVCCAS", {"tvcsound.txt", "song.cas"}, dir.path());
  run_ok("TVCCAS", {"tvcsound.txt", "song.wav"}, dir.path());
  return {{"melody", read_file(dir.file("song.melody.mid"))}, {"listing", read_file(dir.file("tvcsound.txt"))},
          {"preview", read_file(dir.file("preview.wav"))},    {"cas", read_file(dir.file("song.cas"))},
          {"tape", read_file(dir.file("song.wav"))}};
}

class TheWholeWay : public testing::TestWithParam<Song> {};

TEST_P(TheWholeWay, WritesWhatTheFourProgramsWriteInARow) {
  const Song& s = GetParam();
  const TempDir dir;
  std::filesystem::create_directory(dir.file("music"));
  std::filesystem::create_directory(dir.file("out"));
  const std::string song = song_bytes(s, dir);
  write_file(dir.file("music/song.mid"), song);
  std::filesystem::remove(dir.file("tune.abc"));
  std::filesystem::remove(dir.file("tune.mid"));
  const std::map<std::string, std::string> want = four_programs(s, song);

  // The defaults, beside the song; nothing in the working directory.
  std::vector<std::string> args = s.options;
  args.push_back("music/song.mid");
  const tvctest::RunResult plain = tvcsong(args, dir.path());
  ASSERT_EQ(plain.exit_status, 0) << plain.err;
  EXPECT_EQ(plain.out.substr(0, plain.out.find('\n') + 1), s.part + "\n");
  EXPECT_TRUE(plain.out.ends_with("\nwrote music/song.cas\nwrote music/song.tape.wav\n")) << plain.out;
  EXPECT_EQ(tvctest::names_in(dir.file("music")), (std::vector<std::string>{"song.cas", "song.mid", "song.tape.wav"}));
  EXPECT_EQ(tvctest::names_in(dir.path()), (std::vector<std::string>{"music", "out"}));
  EXPECT_TRUE(read_file(dir.file("music/song.cas")) == want.at("cas"));
  EXPECT_TRUE(read_file(dir.file("music/song.tape.wav")) == want.at("tape"));

  // --list shows what tvcmelody's shows, and writes nothing.
  const tvctest::RunResult listed = tvcsong({"--list", "music/song.mid"}, dir.path());
  EXPECT_EQ(listed.exit_status, 0);
  EXPECT_EQ(listed.out, run_ok("TVCMELODY", {"--list", "music/song.mid"}, dir.path()).out);

  // Every output named: just those, each the four programs' own.
  args = s.options;
  args.insert(args.end(), {"--melody", "out/m.mid", "--listing", "out/l.txt", "--preview", "out/p.wav", "--cas",
                           "out/c.cas", "--tape", "out/t.wav", "music/song.mid"});
  const tvctest::RunResult named = tvcsong(args, dir.path());
  ASSERT_EQ(named.exit_status, 0) << named.err;
  EXPECT_EQ(tvctest::names_in(dir.file("out")), (std::vector<std::string>{"c.cas", "l.txt", "m.mid", "p.wav", "t.wav"}));
  for (const auto& [file, kind] : std::map<std::string, std::string>{
           {"m.mid", "melody"}, {"l.txt", "listing"}, {"p.wav", "preview"}, {"c.cas", "cas"}, {"t.wav", "tape"}}) {
    const std::string mine = read_file(dir.file("out/" + file));
    EXPECT_TRUE(mine == want.at(kind)) << kind << ": " << mine.size() << " bytes, the programs' "
                                       << want.at(kind).size();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Songs, TheWholeWay,
    testing::Values(
        Song{"PopWithNames", [] { return tvcsong::test::pop_song(true); }, nullptr, {},
             "part: track 2 \"Vocal\", channel 1, 56 notes (named Vocal, one note at a time, phrases come back, moves by steps)"},
        Song{"PopWithoutNames", [] { return tvcsong::test::pop_song(false); }, nullptr, {"--chord", "low"},
             "part: track 2, channel 1, 56 notes (one note at a time, phrases come back, moves by steps)"},
        Song{"FolkTuneWithChords", nullptr, tvcsong::test::kFolkTune, {},
             "part: track 2 \"The Road Home\", channel 1, 27 notes (one note at a time, plays on where the other line rests, phrases come back)"},
        Song{"PianoPiece", tvcsong::test::piano_piece, nullptr, {"--transpose", "-12"},
             "part: track 2 \"Piano\", channel 1, 88 notes (chords)"},
        Song{"LongSongWithBars", tvcsong::test::long_song, nullptr, {"--bars", "11-60", "--speed", "90"},
             "part: track 2 \"Melody\", channel 1, 8000 notes (named Melody, one note at a time)"}),
    [](const auto& info) { return std::string(info.param.name); });

// Errors: the companions' words and statuses, and nothing written.
struct Failure {
  const char* name;
  std::string song;  // written as song.mid; empty: none
  std::vector<std::string> args;
  int status;
  std::string err_has;  // what standard error says
};

void PrintTo(const Failure& f, std::ostream* os) { *os << f.name; }

class Refused : public testing::TestWithParam<Failure> {};

TEST_P(Refused, SaysWhyAndLeavesNothingBehind) {
  const Failure& f = GetParam();
  const TempDir dir;
  if (!f.song.empty()) write_file(dir.file("song.mid"), f.song);
  const tvctest::RunResult r = tvcsong(f.args, dir.path());
  EXPECT_EQ(r.exit_status, f.status);
  EXPECT_NE(r.err.find(f.err_has), std::string::npos) << r.err;
  EXPECT_EQ(r.out.find("wrote"), std::string::npos) << r.out;
  EXPECT_EQ(tvctest::names_in(dir.path()), f.song.empty() ? std::vector<std::string>{}
                                                           : std::vector<std::string>{"song.mid"});
  if (!f.song.empty()) {
    EXPECT_TRUE(read_file(dir.file("song.mid")) == f.song);
  }
}

const std::string kTooLong =
    "warning: the melody fits up to bar 362: run again with --bars 1-362\n"
    "tvcsong: song.mid: the program takes 58122 bytes (19EFh to FCF8h), more than the 42216 that TVC BASIC runs on a "
    "TVC 64k: make the melody shorter (--bars 1-362)\n";

INSTANTIATE_TEST_SUITE_P(
    Errors, Refused,
    testing::Values(
        Failure{"NoSuchFile", "", {"song.mid"}, 1, "tvcsong: song.mid: cannot open: No such file or directory\n"},
        Failure{"DamagedFile", std::string("MThd\0\0\0\6\0", 9), {"song.mid"}, 1,
                "tvcsong: song.mid: byte 9 (0x9): expected the format, but the file ends here\n"},
        // The tape is complete before the .cas is refused: neither appears.
        Failure{"OutputIsTheInput", tvcsong::test::pop_song(true), {"--tape", "t.wav", "--cas", "./song.mid", "song.mid"},
                1, "tvcsong: ./song.mid: cannot write: it is the input file\n"},
        Failure{"TooLongWithoutBars", tvcsong::test::long_song(), {"song.mid"}, 1, kTooLong},
        Failure{"TwoOutputsOfOneName", tvcsong::test::pop_song(true), {"--cas", "x", "--tape", "x", "song.mid"}, 2,
                "tvcsong: two outputs are both \"x\"\n\nusage: tvcsong [options] song.mid [more.mid ...]\n"},
        Failure{"NoSong", "", {"--cas", "x.cas"}, 2, "tvcsong: give the MIDI file to read\n\n"},
        Failure{"AnOutputAfterTheSong", tvcsong::test::pop_song(true), {"song.mid", "song.cas"}, 2,
                "tvcsong: give only songs: --cas, --tape and the other options name the outputs\n\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Several songs at once, as a drop of several files gives them: each song's outputs beside
// it, each the same as the song's alone, the reports one after the other.
TEST(SeveralSongs, EachOutputBesideItsSong) {
  const TempDir dir;
  write_file(dir.file("a.mid"), tvcsong::test::pop_song(true));
  write_file(dir.file("b.mid"), tvcsong::test::piano_piece());
  const tvctest::RunResult both = tvcsong({"a.mid", "b.mid"}, dir.path());
  ASSERT_EQ(both.exit_status, 0) << both.err;
  EXPECT_NE(both.out.find("\nwrote a.cas\nwrote a.tape.wav\n"), std::string::npos) << both.out;
  EXPECT_NE(both.out.find("\nwrote b.cas\nwrote b.tape.wav\n"), std::string::npos) << both.out;
  EXPECT_EQ(tvctest::names_in(dir.path()), (std::vector<std::string>{"a.cas", "a.mid", "a.tape.wav", "b.cas", "b.mid",
                                                                     "b.tape.wav"}));
  const tvctest::RunResult named = tvcsong({"--cas", "x.cas", "a.mid", "b.mid"}, dir.path());
  EXPECT_EQ(named.exit_status, 2);
  EXPECT_NE(named.err.find("tvcsong: the output options name one song's outputs"), std::string::npos) << named.err;
  const std::string a_cas = read_file(dir.file("a.cas"));
  std::filesystem::remove(dir.file("a.cas"));
  ASSERT_EQ(tvcsong({"a.mid"}, dir.path()).exit_status, 0);
  EXPECT_TRUE(read_file(dir.file("a.cas")) == a_cas);
}

// The picture read back by an XML parser: one line per element it shows.
std::vector<std::string> picture_lines(const std::string& svg_path, const std::string& directory) {
  tvctest::RunOptions python;
  python.program = SYSTEM_PYTHON;
  const tvctest::RunResult r = tvctest::run_in(python, {READ_PICTURE, svg_path}, directory);
  EXPECT_EQ(r.exit_status, 0) << r.err;
  std::vector<std::string> lines;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> starting(const std::vector<std::string>& lines, const std::string& head) {
  std::vector<std::string> out;
  for (const std::string& l : lines)
    if (l.starts_with(head)) out.push_back(l.substr(head.size()));
  return out;
}

// A bar is 2 s and a row 30 s at 40 pixels a second, from x = 190: where a time stands.
std::string at(double seconds) {
  const int row = static_cast<int>(seconds / 30);
  std::ostringstream s;
  s << "row " << row + 1 << " x " << std::round((190 + (seconds - 30 * row) * 40) * 10) / 10;  // as %g prints it
  return s.str();
}

double bar_seconds(int bar, double beat = 1) { return 2.0 * (bar - 1) + 0.5 * (beat - 1); }

TEST(Picture, ShowsThePartsTheChoiceTheChangesAndTheBars) {
  const TempDir dir;
  write_file(dir.file("song.mid"), tvcsong::test::picture_song());
  const tvctest::RunResult r = tvcsong({"--picture", "song.svg", "song.mid"}, dir.path());
  ASSERT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(tvctest::names_in(dir.path()), (std::vector<std::string>{"song.mid", "song.svg"}));
  const std::vector<std::string> lines = picture_lines("song.svg", dir.path());
  // tvcmelody draws the same picture beside its melody file.
  run_ok("TVCMELODY", {"--picture", "melody.svg", "song.mid"}, dir.path());
  EXPECT_TRUE(read_file(dir.file("melody.svg")) == read_file(dir.file("song.svg")));

  EXPECT_EQ(starting(lines, "choice "), (std::vector<std::string>{"taken: track 2 \"Lead\", channel 1 (named Lead, one "
                                                                  "note at a time, moves by steps, highest)"}));
  // Each row holds every lane, the one taken marked, the drums faint.
  EXPECT_EQ(starting(lines, "row 1 lane "), (std::vector<std::string>{"2/1 chosen", "3/2 -", "4/10 drums"}));
  EXPECT_EQ(starting(lines, "row 2 lane "), starting(lines, "row 1 lane "));
  EXPECT_TRUE(starting(lines, "row 3 ").empty()) << "40 s make two rows";

  // Bars 1 to 15 in the first row, 16 to 20 in the second, each where it begins.
  std::vector<std::string> bars, want_bars;
  for (const std::string& l : lines)
    if (l.find(" bar ") != std::string::npos) bars.push_back(l);
  for (int bar = 1; bar <= 20; ++bar) {
    const std::string place = at(bar_seconds(bar));
    want_bars.push_back(place.substr(0, place.find(" x")) + " bar " + std::to_string(bar) +
                        place.substr(place.find(" x") + 2));
  }
  EXPECT_EQ(bars, want_bars);

  // The changes, each at its note: the chord's G3, the cut, the long note split, the fold,
  // and the rest too short for the TVC after bar 17's first note (475 ticks of 960 a second).
  std::vector<std::string> changes;
  for (const std::string& l : lines)
    if (l.find(" change ") != std::string::npos) changes.push_back(l);
  auto change = [](const char* kind, double seconds) {
    const std::string place = at(seconds);
    return place.substr(0, place.find(" x")) + " change " + kind + place.substr(place.find(" x") + 2);
  };
  EXPECT_EQ(changes, (std::vector<std::string>{change("chord", bar_seconds(3)), change("cut", bar_seconds(5, 2)),
                                               change("split", bar_seconds(8)), change("fold", bar_seconds(12)),
                                               change("rest", bar_seconds(17) + 475.0 / 960)}));

  // The notes the TVC plays: one for each of the tune's, the long one in three pieces,
  // the chord's top note, 110 folded to 98; each where the song has it, within a unit.
  const std::vector<std::string> played = starting(lines, "row 1 tvc ");
  ASSERT_GE(played.size(), 4u);
  EXPECT_EQ(played[8].substr(0, played[8].find(' ')), "60") << "the chord's C4 stays";
  int pieces = 0;
  bool folded = false;
  for (const std::string row : {"row 1 tvc ", "row 2 tvc "})
    for (const std::string& note : starting(lines, row)) {
      std::istringstream in(note);
      int key;
      double x, width;
      in >> key >> x >> width;
      pieces += key == 67;
      folded = folded || key == 98;
      if (key == 60 && row == "row 1 tvc ") {
        EXPECT_LE(width, 0.5 * 40 + 1);
      }
    }
  EXPECT_EQ(pieces, 3);
  EXPECT_TRUE(folded);
  std::istringstream first(played[0]);
  int key;
  double x;
  first >> key >> x;
  EXPECT_EQ(key, 60);
  EXPECT_NEAR(x, 190, 1);
  std::istringstream bar12(starting(lines, "row 1 tvc 98 ").empty() ? "" : starting(lines, "row 1 tvc 98 ")[0]);
  bar12 >> x;
  EXPECT_NEAR(x, 190 + bar_seconds(12) * 40, 0.02 * 40 * 2);
}

}  // namespace
