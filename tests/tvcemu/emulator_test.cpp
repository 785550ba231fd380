// Listings run on a real TVC BASIC: MAME's TVC 64k with the BASIC 1.2 ROMs of
// ../shared/tvcemu, every pair's start read from its sound ports. Each row is a fault the
// timing model could have: where the ROM starts a pair against tvcplay's timeline, where
// the notes of a source melody land after tvcmelody, midi2tvc and tvccas, the memory
// limit, and a tape sound against its .cas. Without MAME or ../shared these fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <regex>
#include <sstream>

#include "cas.h"
#include "emulator.h"
#include "fixture.h"
#include "listing.h"
#include "listing_size.h"
#include "midi_write.h"
#include "render.h"
#include "run_program.h"
#include "source.h"
#include "timeline.h"
#include "tokenise.h"
#include "tvc_model.h"

namespace {

using tvctest::TempDir;

const std::string kShared = TVC_SHARED_DIR;
constexpr double kUnit = tvc::kUnitSeconds;
// How far a pair's start may lie from tvcplay's time for it, in units: the interpreter's
// phase against the 50 Hz clock that no whole unit can hold.
constexpr double kTimelineUnits = 0.6;
// How far a note may start from the source's time for it.
constexpr double kSourceSeconds = 0.020;

bool mame_installed() {
  std::string path = tvctest::env_or("PATH", "") + ":/usr/games";
  std::istringstream dirs(path);
  std::string dir;
  while (std::getline(dirs, dir, ':'))
    if (!dir.empty() && std::filesystem::exists(dir + "/mame")) return true;
  return false;
}

// Never a skip: a machine without the emulator fails these tests, saying what is missing.
void require_emulator() {
  ASSERT_TRUE(std::filesystem::exists(kShared + "/tvcemu/run.sh"))
      << "the emulated TVC is missing: " << kShared << "/tvcemu (../shared beside the source, or -DTVC_SHARED_DIR)";
  ASSERT_TRUE(mame_installed()) << "MAME is missing: apt-get install -y mame (scripts/test.sh installs it)";
}

tvctest::RunResult run(const std::string& program, const std::vector<std::string>& args, const std::string& dir) {
  tvctest::RunOptions o;
  o.program = program;
  o.args = args;
  o.directory = dir;
  o.input = "\n";
  return tvctest::run_program(o);
}

tvctest::RunResult run_tool(const std::string& name, const std::vector<std::string>& args, const std::string& dir) {
  tvctest::RunOptions o = tvctest::program_from_environment(name);
  o.args = args;
  o.directory = dir;
  o.input = "\n";  // midi2tvc waits for Enter
  return tvctest::run_program(o);
}

// The emulator on a .cas file (quick-loaded, RUN typed) or a tape sound (LOAD, RUN).
tvcemu::Outcome on_the_tvc(const std::string& file, const std::string& outdir, int seconds) {
  const bool tape = file.ends_with(".wav");
  const std::string script = kShared + "/tvcemu/" + (tape ? "run_tape.sh" : "run.sh");
  run("/bin/sh", {script, file, outdir, std::to_string(seconds)}, outdir.substr(0, outdir.rfind('/')));
  return tvcemu::read_outcome(outdir);
}

std::string data_lines_of(const std::vector<std::pair<int, int>>& pairs) {
  std::vector<std::string> lines;
  std::string line;
  int number = tvc::kFirstDataLine, on_line = 0;
  for (const auto& [pitch, duration] : pairs) {
    if (line.empty()) line = std::to_string(number) + " data ", number += 10;
    line += std::to_string(pitch) + "," + std::to_string(duration) + ",";
    if (++on_line == 20) lines.push_back(line.substr(0, line.size() - 1)), line.clear(), on_line = 0;
  }
  if (line.empty()) line = std::to_string(number) + " data ";
  lines.push_back(line + "-1,-1");
  return tvctest::listing(lines);
}

// Every pair the listing holds started on the TVC, in order, each within kTimelineUnits
// of tvcplay's time for it.
void expect_on_the_timeline(const tvcemu::Outcome& rom, const tvc::Listing& listing) {
  const tvcplay::Timeline timeline = tvcplay::listing_timeline(listing);
  ASSERT_EQ(rom.pairs.size(), timeline.sounds.size()) << rom.result;
  double worst = 0;
  for (std::size_t k = 0; k < rom.pairs.size(); ++k) {
    ASSERT_EQ(rom.pairs[k].pitch, timeline.sounds[k].pitch) << "pair " << k;
    const double off = (rom.pairs[k].seconds - rom.pairs[0].seconds) / kUnit - timeline.sounds[k].start();
    EXPECT_LE(std::abs(off), kTimelineUnits) << "pair " << k << " (I = " << listing.pairs[k].duration << ")";
    worst = std::max(worst, std::abs(off));
  }
  std::cout << rom.pairs.size() << " pairs, the farthest " << worst << " units from tvcplay's timeline\n";
}

// A tape sound's run against its .cas: the same pairs at the same times, but for the first
// pair, whose lead the moment RUN is typed decides (tvc::first_sound_lead).
void expect_same_as_the_cas(const tvcemu::Outcome& taped, const tvcemu::Outcome& rom) {
  ASSERT_EQ(taped.pairs.size(), rom.pairs.size()) << taped.result;
  ASSERT_GE(rom.pairs.size(), 2u);
  for (std::size_t k = 1; k < rom.pairs.size(); ++k) {
    EXPECT_EQ(taped.pairs[k].pitch, rom.pairs[k].pitch);
    EXPECT_NEAR((taped.pairs[k].seconds - taped.pairs[1].seconds) / kUnit,
                (rom.pairs[k].seconds - rom.pairs[1].seconds) / kUnit, 0.05)
        << "pair " << k;
  }
  EXPECT_NEAR((taped.pairs[1].seconds - taped.pairs[0].seconds) / kUnit,
              (rom.pairs[1].seconds - rom.pairs[0].seconds) / kUnit, 1.0);
}

// --- Listings of pairs as they stand: the model's rows -----------------------------------

struct ListingCase {
  const char* name;
  std::vector<std::pair<int, int>> pairs;  // pitch code, I
  friend void PrintTo(const ListingCase& c, std::ostream* os) { *os << c.name; }
};

std::vector<std::pair<int, int>> runs_of_short_pairs() {
  std::vector<std::pair<int, int>> pairs{{3349, 20}};
  for (int i = 0; i <= 3; ++i) {
    for (int k = 0; k < 6; ++k) pairs.push_back({k % 2 ? 3431 : 3503, i});  // notes of I in a row
    for (int k = 0; k < 4; ++k) pairs.push_back({3349, 6}), pairs.push_back({tvc::kRestPitch, i});  // rests of I
    pairs.push_back({3598, 12});
  }
  return pairs;
}

class ListingOnTheTvc : public testing::TestWithParam<ListingCase> {};

TEST_P(ListingOnTheTvc, EveryPairStartsWhereTvcplayPlacesIt) {
  ASSERT_NO_FATAL_FAILURE(require_emulator());
  TempDir dir;
  tvctest::write_file(dir.file("tvcsound.txt"), data_lines_of(GetParam().pairs));
  ASSERT_EQ(run_tool("TVCCAS", {"tvcsound.txt", "tvcsound.cas"}, dir.path()).exit_status, 0);
  const tvcemu::Outcome rom = on_the_tvc(dir.file("tvcsound.cas"), dir.file("emu"), 120);
  ASSERT_TRUE(rom.passed()) << rom.result;
  expect_on_the_timeline(rom, tvc::read_listing(dir.file("tvcsound.txt")));
}

INSTANTIATE_TEST_SUITE_P(
    Rom, ListingOnTheTvc,
    testing::Values(
        // The first pair starts between two interrupts, whatever its I.
        ListingCase{"FirstPairI0", {{3349, 0}, {3431, 0}, {3503, 10}, {3349, 4}}},
        ListingCase{"FirstPairI1", {{3349, 1}, {3431, 1}, {3503, 10}, {3349, 4}}},
        ListingCase{"FirstPairI2", {{3349, 2}, {3431, 2}, {3503, 10}, {3349, 4}}},
        ListingCase{"FirstPairLong", {{3349, 200}, {4095, 0}, {3503, 3}, {3349, 4}}},
        // Runs of I = 0 to 3, notes and rests, each after a long pair and before one.
        ListingCase{"RunsOfIZeroToThree", runs_of_short_pairs()},
        // The longest pair, split notes of one pitch, and DURATION 1 before a rest.
        ListingCase{"LongestAndRepeated", {{3349, 255}, {3349, 255}, {3431, 1}, {4095, 1}, {3431, 2}, {4095, 25}}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Melodies through tvcmelody, midi2tvc and tvccas -------------------------------------

struct SongNote {
  std::uint64_t start, end;
  int key;
};

struct Song {
  int division = 480;
  std::vector<std::pair<std::uint64_t, std::uint32_t>> tempi{{0, 500000}};  // tick, microseconds a quarter
  std::vector<SongNote> notes;  // in order, none overlapping the next
};

tvc::midi::Bytes song_file(const Song& song) {
  tvc::midi::TrackWriter tempo;
  std::uint64_t now = 0;
  for (const auto& [tick, value] : song.tempi) tempo.tempo(static_cast<std::uint32_t>(tick - now), value), now = tick;
  tvc::midi::TrackWriter melody;
  now = 0;
  for (const SongNote& n : song.notes) {
    melody.note_on(static_cast<std::uint32_t>(n.start - now), 0, n.key, 90);
    melody.note_off(static_cast<std::uint32_t>(n.end - n.start), 0, n.key);
    now = n.end;
  }
  return tvc::midi::smf(1, static_cast<std::uint16_t>(song.division), {tempo.end_of_track(), melody.end_of_track()});
}

// Ticks of a time in units at 120 quarters a minute and 480 ticks a quarter.
std::uint64_t ticks(double units) { return static_cast<std::uint64_t>(std::llround(units * kUnit / 0.5 * 480)); }

// Notes one after another from tick `at`, each (length, rest after) in units; the keys
// step through a scale so that neighbours differ.
std::uint64_t append(Song& song, std::uint64_t at, const std::vector<std::pair<double, double>>& notes) {
  static const int scale[] = {60, 62, 64, 65, 67, 69, 71, 72, 74, 76};
  for (const auto& [length, rest] : notes) {
    const int key = scale[song.notes.size() % std::size(scale)];
    song.notes.push_back({at, at + ticks(length), key});
    at += ticks(length) + ticks(rest);
  }
  return at;
}

// Rests of 1 to 3 units after notes long and short: held through, or a pair of their own.
Song short_rests() {
  Song s;
  std::uint64_t at = 0;
  for (double rest : {1.0, 1.5, 2.0, 2.5, 3.0, 3.5})
    for (double note : {2.5, 4.0, 9.0}) at = append(s, at, {{note, rest}});
  append(s, at, {{20, 0}});
  return s;
}

// A first note longer than the longest pair, a split note at a tempo change, long rests.
Song long_notes() {
  Song s;
  std::uint64_t at = append(s, 0, {{160, 3}, {12, 60}, {130, 0}, {6, 2}});
  s.tempi.push_back({at + ticks(40), 400000});
  append(s, at, {{140, 30}, {8, 0}});
  return s;
}

// Eighth notes through tempo changes: on a note, inside one, and one after another.
Song tempo_changes() {
  Song s;
  const std::uint32_t tempi[] = {500000, 350000, 700000, 428571, 300000, 610000};
  std::uint64_t at = 0;
  for (std::size_t k = 0; k < std::size(tempi); ++k) {
    s.tempi.push_back({at + (k % 2 ? 120 : 0), tempi[k]});  // every other one inside a note
    for (int n = 0; n < 8; ++n) {
      s.notes.push_back({at, at + (n % 3 == 2 ? 150 : 235), 62 + (n * 5 + static_cast<int>(k)) % 17});
      at += 240;
    }
  }
  s.tempi.erase(s.tempi.begin());  // the first of the list stands at tick 0
  return s;
}

// Sixty-fourth notes at 120 a minute (1.55 units each) between quarter notes: a run the
// TVC cannot play whole.
Song fast_run() {
  Song s;
  std::uint64_t at = 0;
  for (int bar = 0; bar < 4; ++bar) {
    for (int q = 0; q < 2; ++q) s.notes.push_back({at, at + 470, 67 - q}), at += 480;
    for (int k = 0; k < 16; ++k) s.notes.push_back({at, at + 30, 72 + (k % 2 ? 2 : 0) + (k % 4 == 3 ? 3 : 0)}), at += 30;
    s.notes.push_back({at, at + 470, 60}), at += 480;
  }
  s.notes.push_back({at, at + 960, 64});
  return s;
}

// Two minutes of what game music does to the TVC: staccato notes of 2 to 3 units with
// rests of 1 to 2, runs of 2-unit notes, now and then a longer one.
Song game_like() {
  Song s;
  s.tempi = {{0, 352941}};  // 170 a minute: a sixteenth is 4.39 units
  std::uint64_t at = 0;
  const std::uint64_t sixteenth = 120;
  for (int bar = 0; bar < 85; ++bar) {
    for (int k = 0; k < 16; ++k) {
      const int key = 64 + (k * 7 + bar) % 12;
      const std::uint64_t length = (k % 4 == 3) ? sixteenth : (k % 2 ? 60 : 75);  // 2.2 to 2.7 units, or legato
      if (bar % 8 == 7 && k >= 8) {  // a run of thirty-seconds: 2.2 units each
        s.notes.push_back({at, at + 60, key}), s.notes.push_back({at + 60, at + 120, key + 1});
      } else {
        s.notes.push_back({at, at + length, key});
      }
      at += sixteenth;
    }
  }
  s.notes.push_back({at, at + 480, 60});
  return s;
}

struct MelodyCase {
  const char* name;
  std::function<Song()> song;
  bool also_from_tape = false;
  friend void PrintTo(const MelodyCase& c, std::ostream* os) { *os << c.name; }
};

int notes_left_out(const std::string& report) {
  std::smatch m;
  return std::regex_search(report, m, std::regex(R"((\d+) notes of fast runs left out)")) ? std::stoi(m[1]) : -1;
}

class MelodyOnTheTvc : public testing::TestWithParam<MelodyCase> {};

TEST_P(MelodyOnTheTvc, EveryNoteStartsOnItsPlace) {
  ASSERT_NO_FATAL_FAILURE(require_emulator());
  TempDir dir;
  tvctest::write_file(dir.file("song.mid"), song_file(GetParam().song()));
  const tvctest::RunResult made = run_tool("TVCMELODY", {"--transpose", "0", "song.mid", "melody.mid"}, dir.path());
  ASSERT_EQ(made.exit_status, 0) << made.err;
  ASSERT_EQ(run_tool("MIDI2TVC", {"melody.mid"}, dir.path()).exit_status, 0);
  ASSERT_EQ(run_tool("TVCCAS", {"tvcsound.txt", "tvcsound.cas"}, dir.path()).exit_status, 0);
  const tvcemu::Outcome rom = on_the_tvc(dir.file("tvcsound.cas"), dir.file("emu"), 300);
  ASSERT_TRUE(rom.passed()) << rom.result;
  ASSERT_NO_FATAL_FAILURE(expect_on_the_timeline(rom, tvc::read_listing(dir.file("tvcsound.txt"))));

  const std::vector<tvcemu::SourceNote> source = tvcemu::source_notes(dir.file("song.mid"), 1, 0, 0);
  const tvcemu::NoteMatch match = tvcemu::match_notes(source, rom.pairs);
  std::cout << match.found.size() << " notes of " << source.size() << ": RMS " << match.rms() * 1000 << " ms, largest "
            << match.largest() * 1000 << " ms, mean " << match.mean() * 1000 << " ms, last " << match.last() * 1000
            << " ms\n";
  // Every note plays but those tvcmelody says it left out, each on its place.
  EXPECT_EQ(static_cast<int>(match.missing), notes_left_out(made.out)) << made.out;
  for (std::size_t k = 0; k < match.errors.size(); ++k)
    EXPECT_LE(std::abs(match.errors[k]), kSourceSeconds) << "note " << match.found[k] << " of the source";
  // The melody file's last note starts where the TVC plays it.
  const std::vector<tvcemu::SourceNote> file = tvcemu::source_notes(dir.file("melody.mid"), 0, 0, 0);
  const tvcemu::NoteMatch against_file = tvcemu::match_notes(file, rom.pairs);
  ASSERT_FALSE(against_file.errors.empty());
  EXPECT_LE(std::abs(against_file.last()), kSourceSeconds) << "the melody file's last note";

  if (!GetParam().also_from_tape) return;
  ASSERT_EQ(run_tool("TVCCAS", {"tvcsound.txt", "tape.wav"}, dir.path()).exit_status, 0);
  const tvcemu::Outcome taped = on_the_tvc(dir.file("tape.wav"), dir.file("tape"), 300);
  ASSERT_TRUE(taped.passed()) << taped.result;
  expect_same_as_the_cas(taped, rom);
}

INSTANTIATE_TEST_SUITE_P(Rom, MelodyOnTheTvc,
                         testing::Values(MelodyCase{"ShortRests", short_rests, true},
                                         MelodyCase{"LongNotesSplit", long_notes},
                                         MelodyCase{"TempoChanges", tempo_changes},
                                         MelodyCase{"FastRun", fast_run},
                                         MelodyCase{"GameLikeTwoMinutes", game_like}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- The bundled example -------------------------------------------------------------------

TEST(ExampleOnTheTvc, PlaysToItsEndFromCasAndTape) {
  ASSERT_NO_FATAL_FAILURE(require_emulator());
  TempDir dir;
  std::filesystem::copy_file(EXAMPLES_DIR "/ode.mid", dir.file("ode.mid"));
  ASSERT_EQ(run_tool("MIDI2TVC", {"ode.mid"}, dir.path()).exit_status, 0);
  EXPECT_EQ(tvctest::read_file(dir.file("tvcsound.txt")), tvctest::read_file(EXAMPLES_DIR "/ode.txt"));
  ASSERT_EQ(run_tool("TVCCAS", {"tvcsound.txt", "ode.cas"}, dir.path()).exit_status, 0);
  ASSERT_EQ(run_tool("TVCCAS", {"tvcsound.txt", "ode.wav"}, dir.path()).exit_status, 0);
  const tvcemu::Outcome rom = on_the_tvc(dir.file("ode.cas"), dir.file("cas"), 120);
  ASSERT_TRUE(rom.passed()) << rom.result;
  expect_on_the_timeline(rom, tvc::read_listing(dir.file("tvcsound.txt")));
  const tvcemu::Outcome taped = on_the_tvc(dir.file("ode.wav"), dir.file("tape"), 120);
  ASSERT_TRUE(taped.passed()) << taped.result;
  expect_same_as_the_cas(taped, rom);
}

// --- The memory limit ----------------------------------------------------------------------

// Pairs of I = 0 (two units each) up to the largest program tvccas takes, to the byte: a
// few of them I = 10 to make up the bytes a pair is too big for.
std::vector<tvc::NoteGroup> largest_melody() {
  std::vector<tvc::NoteGroup> groups;
  const auto bytes = [](const std::vector<tvc::NoteGroup>& g) {
    return tvc::tokenise_program(tvc::parse_listing(tvc::listing_text(g))).size();
  };
  groups.assign(5700, {60, 4, 0});
  while (bytes(groups) <= tvc::kMaxProgramBytes) groups.push_back({groups.size() % 2 ? 62 : 60, 4, 0});
  groups.pop_back();
  for (std::size_t k = 0; bytes(groups) < tvc::kMaxProgramBytes; ++k) groups[k].ticks = 50;
  EXPECT_EQ(bytes(groups), tvc::kMaxProgramBytes);
  return groups;
}

struct MemoryCase {
  const char* name;
  int groups_beyond;  // the largest program's groups and as many more
  friend void PrintTo(const MemoryCase& c, std::ostream* os) { *os << c.name; }
};

class MemoryOnTheTvc : public testing::TestWithParam<MemoryCase> {};

TEST_P(MemoryOnTheTvc, TheLimitLiesWhereTheTvcStops) {
  ASSERT_NO_FATAL_FAILURE(require_emulator());
  std::vector<tvc::NoteGroup> groups = largest_melody();
  for (int k = 0; k < GetParam().groups_beyond; ++k) groups.push_back({k % 2 ? 64 : 65, 4, 0});
  const bool fits = GetParam().groups_beyond == 0;
  // tvcmelody's forecast, from the groups of its melody file.
  std::vector<tvc::midi::MelodyNote> melody;
  for (const tvc::NoteGroup& g : groups)
    melody.push_back({static_cast<std::uint8_t>(g.note), static_cast<std::uint8_t>(g.ticks), 0});
  EXPECT_EQ(tvcmelody::estimate_listing(melody).fits(), fits);

  TempDir dir;
  const std::string text = tvc::listing_text(groups);
  tvctest::write_file(dir.file("tvcsound.txt"), text);
  const tvctest::RunResult cas = run_tool("TVCCAS", {"tvcsound.txt", "tvcsound.cas"}, dir.path());
  EXPECT_EQ(cas.exit_status, fits ? 0 : 1) << cas.err;
  if (!fits) {
    EXPECT_NE(cas.err.find("more than the " + std::to_string(tvc::kMaxProgramBytes)), std::string::npos) << cas.err;
    // What tvccas refuses to write, made as it would: the TVC's own verdict.
    tvctest::write_file(dir.file("tvcsound.cas"),
                        tvctest::as_string(tvccas::cas_file(tvc::tokenise_program(tvc::parse_listing(text)), false)));
  }
  const tvcemu::Outcome rom = on_the_tvc(dir.file("tvcsound.cas"), dir.file("emu"), 400);
  if (fits) {
    ASSERT_TRUE(rom.passed()) << rom.result;
    const tvc::Listing listing = tvc::parse_listing(text);
    ASSERT_EQ(rom.pairs.size(), listing.pairs.size());  // to the last note
    EXPECT_EQ(rom.pairs.back().pitch, listing.pairs.back().pitch);
  } else {
    EXPECT_EQ(rom.error_code(), "06") << rom.result;
    EXPECT_TRUE(rom.pairs.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Rom, MemoryOnTheTvc,
                         testing::Values(MemoryCase{"LargestProgramPlaysItsLastNote", 0},
                                         MemoryCase{"OneGroupMoreStopsWithError6", 1},
                                         MemoryCase{"AFewGroupsMoreStopWithError6", 4}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
