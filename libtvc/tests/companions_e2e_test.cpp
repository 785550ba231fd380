// tvcmelody, tvcplay, tvccas and tvcsong as a user runs them, one table for every platform: one
// input and the outputs beside it under their default names, as a drop onto the program
// gives; names in Hungarian and Japanese; and on Windows a file dropped in Explorer (its
// full path, a console of the program's own, another working directory), a run from a
// prompt, a network path and the read-only attribute. The programs come from the
// environment (NAME_PROGRAM and so on); on Windows the caller of tests/win32 hands them a
// UTF-16 command line, and every file they write is compared byte for byte with what the
// Linux program (NAME_REFERENCE) writes from the same input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "fixture.h"
#include "listing.h"
#include "midi_write.h"
#include "run_program.h"

namespace {

using tvctest::TempDir;

// A song of two parts, the tune and its accompaniment in chords, for tvcmelody to choose
// from; a listing as midi2tvc writes it for tvcplay and tvccas.
std::string song() {
  tvc::midi::TrackWriter tune, chords;
  tune.text(0, 0x03, "Melody").tempo(0, 500000);
  chords.text(0, 0x03, "Piano");
  const int notes[] = {64, 63, 64, 63, 64, 59, 62, 60, 57};
  for (int note : notes) tune.note_on(0, 0, note, 90).note_off(240, 0, note);
  for (int k = 0; k < 3; ++k)
    chords.note_on(0, 1, 45, 70).note_on(0, 1, 52, 70).note_on(0, 1, 57, 70).note_off(720, 1, 45).note_off(0, 1, 52).note_off(0, 1, 57);
  const tvc::midi::Bytes bytes = tvc::midi::smf(1, 480, {tune.end_of_track(), chords.end_of_track()});
  return std::string(bytes.begin(), bytes.end());
}

std::string listing() { return tvc::listing_text({{64, 24, 0}, {63, 24, 0}, {64, 48, 10}, {59, 24, 0}, {60, 96, 0}}); }

enum class Call {
  Named,     // the input's name, relative to the working directory
  Dropped,   // its full path from another directory; on Windows with a console of its own
  Prompted,  // the input's name; on Windows from a command prompt in a console of its own
  Shared,    // its network path (\\server\share\...) from another directory: Windows only
};

struct Row {
  const char* name;
  const char* program;  // its name in capitals, as the environment names it
  std::string input;    // the file made before the run
  std::vector<std::string> after;  // arguments after the input
  Call call = Call::Named;
  std::vector<std::string> made;  // the files the run writes, beside the input
  std::string out_has;            // "{AT}" stands for the input's directory as given
  int status = 0;
  std::string err;
  std::string read_only;  // a file there before the run, with the read-only attribute
  const char* only_on = nullptr;
  friend void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }
};

bool is_windows(const Row& r) { return tvctest::platform_of(r.program) == "win32"; }

std::string replaced(std::string text, const std::string& at) {
  for (auto i = text.find("{AT}"); i != std::string::npos; i = text.find("{AT}", i + at.size())) text.replace(i, 4, at);
  return text;
}

void make_inputs(const Row& r, const TempDir& dir) {
  const bool reads_songs = std::string(r.program) == "TVCMELODY" || std::string(r.program) == "TVCSONG";
  tvctest::write_file(dir.file(r.input), reads_songs ? song() : listing());
  if (!r.read_only.empty()) tvctest::write_file(dir.file(r.read_only), "kept");
}

// The Windows path of a Unix path under Wine, whose drive Z: is the root.
std::string windows_path(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return "Z:" + path;
}

// What a Windows caller hands CreateProcess: the program's name and each argument quoted;
// from a prompt, cmd's /c and that line with the program's path, between a pair of quotes.
std::string command_line(const Row& r, const std::string& exe, const std::vector<std::string>& args) {
  std::string quoted;
  for (const std::string& a : args) quoted += " \"" + a + "\"";
  if (r.call == Call::Prompted) return "cmd /c \"\"" + windows_path(exe) + "\"" + quoted + "\"";
  std::string name = r.program;
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return name + quoted;
}

// The directory as the program is given it.
std::string as_given(const TempDir& dir, bool windows) { return windows ? windows_path(dir.path()) : dir.path(); }

// What stands before the input's name in its argument: nothing for a name in the working
// directory, else the directory, as a path or (Shared) as the share that wine.sh makes of
// the temporary directory, \\tvctest\tmp.
std::string directory_given(const Row& r, const TempDir& dir, bool windows) {
  switch (r.call) {
    case Call::Named:
    case Call::Prompted:
      return "";
    case Call::Dropped:
      return as_given(dir, windows) + (windows ? "\\" : "/");
    case Call::Shared:
      return "\\\\tvctest\\tmp\\" + std::filesystem::path(dir.path()).filename().string() + "\\";
  }
  return "";
}

// Runs the row's program in `dir` (or, dropped, from `elsewhere`) as the platform calls it.
tvctest::RunResult run(const Row& r, tvctest::RunOptions program, const TempDir& dir, const TempDir& elsewhere,
                       bool windows) {
  const bool dropped = r.call == Call::Dropped, prompted = r.call == Call::Prompted;
  const std::string directory = directory_given(r, dir, windows);
  std::vector<std::string> args{directory + r.input};
  args.insert(args.end(), r.after.begin(), r.after.end());
  program.args = args;
  program.directory = directory.empty() ? dir.path() : elsewhere.path();
  program.input = "\n";
  if (!windows) return tvctest::run_program(program);

  const std::string caller = tvctest::env_or("MIDI2TVC_CALLER", "");
  if (caller.empty()) ADD_FAILURE() << "MIDI2TVC_CALLER must name tests/win32/caller.exe";
  program.environment = {"MIDI2TVC_COMMAND_LINE=" + command_line(r, program.program, args),
                         "MIDI2TVC_READ_ONLY=" + (r.read_only.empty() ? "" : as_given(dir, true) + "\\" + r.read_only),
                         std::string("MIDI2TVC_NEW_CONSOLE=") + (dropped || prompted ? "yes" : "no"),
                         std::string("MIDI2TVC_PRESS_ENTER=") + (dropped ? "yes" : "no"),
                         std::string("MIDI2TVC_START_IN=") + (dropped ? "C:\\" : "")};
  if (prompted) program.program = "C:\\windows\\system32\\cmd.exe";
  program.launcher.push_back(caller);
  program.args.clear();
  return tvctest::run_program(program);
}

class AsAUserRunsIt : public testing::TestWithParam<Row> {};

TEST_P(AsAUserRunsIt, WritesBesideTheInput) {
  const Row& r = GetParam();
  const bool windows = is_windows(r);
  if (r.only_on != nullptr && tvctest::platform_of(r.program) != r.only_on) GTEST_SKIP() << "only on " << r.only_on;
  const TempDir dir, elsewhere;
  make_inputs(r, dir);
  const tvctest::RunResult result = run(r, tvctest::program_from_environment(r.program), dir, elsewhere, windows);

  const std::string at = directory_given(r, dir, windows);
  EXPECT_EQ(result.exit_status, r.status) << result.err;
  EXPECT_NE(result.out.find(replaced(r.out_has, at)), std::string::npos) << result.out;
  // A console of its own closes when the program ends: it waits for Enter first (the
  // caller presses it once the program has waited two seconds).
  const bool own_console = windows && r.call == Call::Dropped;
  EXPECT_EQ(result.err, r.err + (own_console ? "Press Enter to close this window.\n" : ""));
  std::vector<std::string> expected = r.made;
  expected.push_back(r.input);
  if (!r.read_only.empty()) expected.push_back(r.read_only);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(tvctest::names_in(dir.path()), expected);
  EXPECT_TRUE(tvctest::names_in(elsewhere.path()).empty());
  if (!r.read_only.empty()) {
    EXPECT_EQ(tvctest::read_file(dir.file(r.read_only)), "kept");
  }

  // The same files as the Linux program writes, byte for byte.
  const std::string reference = tvctest::env_or((std::string(r.program) + "_REFERENCE").c_str(), "");
  if (reference.empty() || r.made.empty() || !at.empty()) return;  // a path given titles the SVG
  const TempDir linux_dir;
  make_inputs(r, linux_dir);
  tvctest::RunOptions linux_program;
  linux_program.program = reference;
  ASSERT_EQ(run(r, linux_program, linux_dir, elsewhere, false).exit_status, r.status);
  for (const std::string& name : r.made) {
    const std::string mine = tvctest::read_file(dir.file(name)), theirs = tvctest::read_file(linux_dir.file(name));
    EXPECT_TRUE(mine == theirs) << name << ": " << mine.size() << " bytes on Windows, " << theirs.size()
                                << " on Linux";  // too long to print
  }
}

const std::string kJapanese = "エリーゼのために";  // For Elise
const std::string kHungarian = "Für Elise ő ű";

INSTANTIATE_TEST_SUITE_P(
    Companions, AsAUserRunsIt,
    testing::Values(
        Row{.name = "TvcmelodyOneInput", .program = "TVCMELODY", .input = "song.mid", .made = {"song.melody.mid"},
            .out_has = "\nwrote song.melody.mid\n"},
        Row{.name = "TvcmelodyHungarianName", .program = "TVCMELODY", .input = kHungarian + ".mid",
            .made = {kHungarian + ".melody.mid"}, .out_has = "\nwrote " + kHungarian + ".melody.mid\n"},
        Row{.name = "TvcmelodyDropped", .program = "TVCMELODY", .input = kJapanese + ".mid", .call = Call::Dropped,
            .made = {kJapanese + ".melody.mid"}, .out_has = "\nwrote {AT}" + kJapanese + ".melody.mid\n"},
        Row{.name = "TvcplayOneInput", .program = "TVCPLAY", .input = "tvcsound.txt",
            .made = {"tvcsound.svg", "tvcsound.wav"}, .out_has = "\nWrote tvcsound.wav\nWrote tvcsound.svg\n"},
        Row{.name = "TvcplayJapaneseName", .program = "TVCPLAY", .input = kJapanese + ".txt",
            .made = {kJapanese + ".svg", kJapanese + ".wav"},
            .out_has = "\nWrote " + kJapanese + ".wav\nWrote " + kJapanese + ".svg\n"},
        Row{.name = "TvcplayDropped", .program = "TVCPLAY", .input = kHungarian + ".txt", .call = Call::Dropped,
            .made = {kHungarian + ".svg", kHungarian + ".wav"},
            .out_has = "\nWrote {AT}" + kHungarian + ".wav\nWrote {AT}" + kHungarian + ".svg\n"},
        // The prompt shares the console: the window stays when the program ends.
        Row{.name = "TvcplayFromAPromptOfItsOwnWindow", .program = "TVCPLAY", .input = "tvcsound.txt",
            .call = Call::Prompted, .made = {"tvcsound.svg", "tvcsound.wav"},
            .out_has = "\nWrote tvcsound.wav\nWrote tvcsound.svg\n"},
        Row{.name = "TvccasOneInput", .program = "TVCCAS", .input = "tvcsound.txt", .made = {"tvcsound.cas"},
            .out_has = "Wrote tvcsound.cas: a BASIC program of "},
        Row{.name = "TvccasTapeOfAHungarianName", .program = "TVCCAS", .input = kHungarian + ".txt",
            .after = {"--name", "ELISE", "tape.wav"}, .made = {"tape.wav"}, .out_has = "Wrote tape.wav"},
        Row{.name = "TvccasDropped", .program = "TVCCAS", .input = kJapanese + ".txt", .call = Call::Dropped,
            .made = {kJapanese + ".cas"}, .out_has = "Wrote {AT}" + kJapanese + ".cas: a BASIC program of "},
        Row{.name = "TvccasNetworkPath", .program = "TVCCAS", .input = "tvcsound.txt", .call = Call::Shared,
            .made = {"tvcsound.cas"}, .out_has = "Wrote {AT}tvcsound.cas: a BASIC program of ", .only_on = "win32"},
        Row{.name = "TvcsongOneInput", .program = "TVCSONG", .input = "song.mid", .made = {"song.cas", "song.tape.wav"},
            .out_has = "\nwrote song.cas\nwrote song.tape.wav\n"},
        Row{.name = "TvcsongDropped", .program = "TVCSONG", .input = kHungarian + ".mid", .call = Call::Dropped,
            .made = {kHungarian + ".cas", kHungarian + ".tape.wav"},
            .out_has = "\nwrote {AT}" + kHungarian + ".cas\nwrote {AT}" + kHungarian + ".tape.wav\n"},
        // Windows' read-only attribute, which a root on Linux has no counterpart of.
        Row{.name = "TvcmelodyReadOnlyOutput", .program = "TVCMELODY", .input = "song.mid", .status = 1,
            .err = "tvcmelody: song.melody.mid: cannot write: Permission denied\n", .read_only = "song.melody.mid",
            .only_on = "win32"},
        Row{.name = "TvccasReadOnlyOutput", .program = "TVCCAS", .input = "tvcsound.txt", .status = 1,
            .err = "tvccas: tvcsound.cas: cannot write: Permission denied\n", .read_only = "tvcsound.cas",
            .only_on = "win32"}),
    [](const auto& info) { return std::string(info.param.name); });

// Ctrl+C in the window while tvcplay writes a long WAV: the half-written temporary goes,
// the old WAV stays, and the run ends as Ctrl+C ends a program, with STATUS_CONTROL_C_EXIT
// (0xC000013A; Wine passes on its low byte). The POSIX counterpart is SIGTERM's, among
// the companions' file tests.
TEST(Interrupted, CtrlCInTheWindowLeavesNoTemporary) {
  tvctest::RunOptions tvcplay = tvctest::program_from_environment("TVCPLAY");
  if (tvctest::platform_of("TVCPLAY") != "win32") GTEST_SKIP() << "only on win32: a console window's Ctrl+C";
  const TempDir dir;
  tvctest::write_file(dir.file("tvcsound.txt"), tvctest::hour_long_listing());
  const std::string old_wav("RIFF\4\0\0\0WAVEold", 15);  // a WAV file, which tvcplay may replace
  tvctest::write_file(dir.file("out.wav"), old_wav);
  tvcplay.launcher.push_back(tvctest::env_or("MIDI2TVC_CALLER", ""));
  tvcplay.directory = dir.path();
  tvcplay.input = "";
  tvcplay.environment = {"MIDI2TVC_COMMAND_LINE=tvcplay tvcsound.txt out.wav", "MIDI2TVC_NEW_CONSOLE=yes",
                         "MIDI2TVC_INTERRUPT_AT=" + as_given(dir, true) + "\\.*.tmp"};
  const tvctest::RunResult r = tvctest::run_program(tvcplay);
  EXPECT_EQ(r.exit_status, 0x3A) << r.err;
  EXPECT_EQ(tvctest::names_in(dir.path()), (std::vector<std::string>{"out.wav", "tvcsound.txt"}));
  EXPECT_EQ(tvctest::read_file(dir.file("out.wav")), old_wav);
}

}  // namespace
