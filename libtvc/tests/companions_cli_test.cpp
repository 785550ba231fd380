// tvcmelody, tvcplay and tvccas through their shared frame: one table of command lines,
// run in process and, for a few rows, as the real programs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "app.h"  // tvcmelody
#include "cli.h"
#include "full_stream.h"
#include "listing.h"
#include "midi_write.h"
#include "run_program.h"
#include "tvccas.h"
#include "tvcplay.h"

namespace {

namespace fs = std::filesystem;

// Ties a program to both ways of starting it: run is called in this process by the table tests and
// by in_process_file, binary is the path that run_binary starts. The name must be the one the
// program puts before its messages, since the error checks build their expected text from it.
struct Companion {
  const char* name;
  tvc::cli::RunFunction run;
  const char* binary;
};

// The rows keep plain pointers to these three constants. Their static storage keeps the pointers
// valid in the copies of the rows that GoogleTest holds.
const Companion kTvcmelody{"tvcmelody", tvcmelody::run, TVCMELODY_BINARY};
const Companion kTvcplay{"tvcplay", tvcplay::run, TVCPLAY_BINARY};
const Companion kTvccas{"tvccas", tvccas::run, TVCCAS_BINARY};

// Note, ticks and gap of three groups, the source of both the song and the listing. The tvcplay
// rows expect "Notes: 3", so adding a group here changes their expected text.
const std::vector<tvc::NoteGroup> kMelody = {{60, 24, 10}, {62, 144, 0}, {64, 48, 3}};

// The files every row starts with: a song and a listing in the directory and in sub/, and
// a song and a listing whose names begin with '-'.
void write_inputs(const tvctest::TempDir& dir) {
  // The casts narrow to eight bits: the values here fit, the largest being 144, but one above 255
  // would wrap silently and the song would no longer match the listing.
  std::vector<tvc::midi::MelodyNote> notes;
  for (const tvc::NoteGroup& g : kMelody) {
    notes.push_back({static_cast<std::uint8_t>(g.note), static_cast<std::uint8_t>(g.ticks),
                     static_cast<std::uint8_t>(g.gap)});
  }
  const tvc::midi::Bytes song = tvc::midi::melody_file(notes, 96, 500000);
  const std::string listing = tvc::listing_text(kMelody);
  // The directory has to exist before the loops below write into it.
  fs::create_directory(dir.file("sub"));
  // The string is built from a pair of iterators because a MIDI file contains zero bytes, at which
  // a conversion from a C string would stop.
  for (const char* name : {"song.mid", "sub/song.mid", "-song.mid"})
    tvctest::write_file(dir.file(name), std::string(song.begin(), song.end()));
  for (const char* name : {"tvcsound.txt", "sub/tvcsound.txt", "-tvcsound.txt"}) tvctest::write_file(dir.file(name), listing);
}

// Must name the same files as the two loops in write_inputs. A file added only there would be
// reported by made_files as the work of the program, and the comparisons with made would fail.
const std::vector<std::string> kInputs = {"-song.mid", "-tvcsound.txt", "song.mid", "sub/song.mid", "sub/tvcsound.txt",
                                          "tvcsound.txt"};

// The files below dir that write_inputs did not make, sorted.
std::vector<std::string> made_files(const tvctest::TempDir& dir) {
  std::vector<std::string> names;
  // The walk goes into sub/ as well, where the drop rows expect their output. Directories are
  // passed over, so sub itself is not reported.
  for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
    if (entry.is_regular_file()) {
      // Relative to dir and with forward slashes, the form in which kInputs and the rows spell
      // their names.
      const std::string name = fs::relative(entry.path(), dir.path()).generic_string();
      if (std::find(kInputs.begin(), kInputs.end(), name) == kInputs.end()) names.push_back(name);
    }
  // A directory is walked in no specified order. The made lists are compared element by element,
  // so they must be written in this same order: "sub/tvcsound.svg" stands before
  // "sub/tvcsound.wav" although tvcplay reports the WAV first.
  std::sort(names.begin(), names.end());
  return names;
}

// The status decides which texts are checked: out_start and out_end for 0, err_start for anything
// else. An empty string matches any text, so a row leaves a check open by giving "".
struct Row {
  const char* name;
  const Companion* program;
  std::vector<std::string> args;
  int status;
  std::string out_start;  // with status 0; otherwise nothing may be printed on out
  std::string out_end;
  std::string err_start;
  std::vector<std::string> made;  // the files the run leaves, sorted
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Row.
// Without it a failure would show the row as raw bytes.
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

// Each run in a directory of its own, as the current directory, as a user runs it.
class InDirectory : public testing::Test {
 protected:
  void SetUp() override {
    write_inputs(dir_);
    // Saved before the change of directory, for TearDown to go back to. The current directory
    // belongs to the whole process, so these tests cannot share it with others running in parallel
    // threads.
    home_ = fs::current_path();
    fs::current_path(dir_.path());
  }
  // Runs before dir_ is destroyed, so the process has left the directory by then.
  void TearDown() override { fs::current_path(home_); }

  tvctest::TempDir dir_;
  fs::path home_;
};

// WithParamInterface adds only the parameter. TestWithParam would bring in testing::Test a second
// time, beside the one InDirectory already has.
class Companions : public InDirectory, public testing::WithParamInterface<Row> {};

TEST_P(Companions, InProcess) {
  const Row& row = GetParam();
  std::ostringstream out, err;
  // The run happens inside the check and fills out and err for the lines below. The message after
  // << is evaluated only on failure, after the run, so it shows what the program wrote.
  EXPECT_EQ(row.program->run(row.args, out, err), row.status) << err.str();
  if (row.status == 0) {
    EXPECT_TRUE(out.str().starts_with(row.out_start)) << out.str();
    EXPECT_TRUE(out.str().ends_with(row.out_end)) << out.str();
    EXPECT_EQ(err.str(), "");
  } else {
    EXPECT_EQ(out.str(), "");
    // Only the start is compared: the usage follows the message of a wrong command line, and the
    // rows for a missing input give no more than the program's name.
    EXPECT_TRUE(err.str().starts_with(row.err_start)) << err.str();
  }
  // Checked whatever the status. The rows that fail have an empty list, so a failed run that
  // leaves a partial output is caught here.
  EXPECT_EQ(made_files(dir_), row.made);
}

// PROJECT_VERSION_TEXT is joined to its neighbours by the compiler, so it must be defined as a
// string literal.
std::string version(const char* program) { return std::string(program) + " " PROJECT_VERSION_TEXT "\n"; }

// A wrong command line: its message, a blank line, then the usage.
std::string usage_error(const char* program, const std::string& message) {
  // For "tvcplay" and "no listing given" this is "tvcplay: no listing given", a newline and an
  // empty line. Some rows append the first words of the usage to check that it comes next.
  return std::string(program) + ": " + message + "\n\n";
}

// The whole of standard error when the report could not be written.
std::string report_lost(const char* program) {
  // The reason is asked of the C library at run time, since its wording differs between systems.
  // ENOSPC is the error that a write to /dev/full gives.
  return std::string(program) + ": standard output: cannot write: " + std::strerror(ENOSPC) + "\n";
}

// Status 0 is a finished run, 1 a run that failed on its files, 2 a wrong command line. The Drop
// rows give only an input in sub/, which shows that default outputs go beside the input and not
// into the current directory: sub/song.mid gives sub/song.melody.mid.
std::vector<Row> rows() {
  const Companion* m = &kTvcmelody;
  const Companion* p = &kTvcplay;
  const Companion* c = &kTvccas;
  return {
      {"tvcmelody_Version", m, {"--version"}, 0, version("tvcmelody"), "", "", {}},
      {"tvcmelody_Help", m, {"--help", "song.mid"}, 0, "usage: tvcmelody [options] song.mid [melody.mid]\n", "", "", {}},
      {"tvcmelody_NoArguments", m, {}, 2, "", "",
       usage_error("tvcmelody", "give the MIDI file to read and the melody file to write") + "usage: tvcmelody", {}},
      {"tvcmelody_UnknownOption", m, {"--loud", "song.mid"}, 2, "", "", usage_error("tvcmelody", "unknown option --loud"), {}},
      {"tvcmelody_FlagWithAValue", m, {"--list=yes", "song.mid"}, 2, "", "",
       usage_error("tvcmelody", "--list takes no value"), {}},
      {"tvcmelody_Drop", m, {"sub/song.mid"}, 0, "melody: track 1", "\nwrote sub/song.melody.mid\n", "",
       {"sub/song.melody.mid"}},
      {"tvcmelody_DropWithList", m, {"--list", "sub/song.mid"}, 0, "sub/song.mid: format 0", "", "", {}},
      {"tvcmelody_OutputGiven", m, {"song.mid", "sub/tune.mid"}, 0, "melody: track 1", "\nwrote sub/tune.mid\n", "",
       {"sub/tune.mid"}},
      {"tvcmelody_DoubleDash", m, {"--", "-song.mid"}, 0, "melody: track 1", "\nwrote -song.melody.mid\n", "",
       {"-song.melody.mid"}},
      {"tvcmelody_MissingInput", m, {"none.mid"}, 1, "", "", "tvcmelody: ", {}},

      {"tvcplay_Version", p, {"--version"}, 0, version("tvcplay"), "", "", {}},
      {"tvcplay_Help", p, {"-h"}, 0, "Usage: tvcplay LISTING [WAV] [--svg SVG]\n", "", "", {}},
      {"tvcplay_NoArguments", p, {}, 2, "", "", usage_error("tvcplay", "no listing given") + "Usage: tvcplay", {}},
      {"tvcplay_UnknownOption", p, {"tvcsound.txt", "--rate", "8000"}, 2, "", "",
       usage_error("tvcplay", "unknown option --rate"), {}},
      {"tvcplay_Drop", p, {"sub/tvcsound.txt"}, 0, "Notes: 3\n", "Wrote sub/tvcsound.wav\nWrote sub/tvcsound.svg\n", "",
       {"sub/tvcsound.svg", "sub/tvcsound.wav"}},
      {"tvcplay_SvgOnly", p, {"tvcsound.txt", "--svg=sub/roll.svg"}, 0, "Notes: 3\n", "\nWrote sub/roll.svg\n", "",
       {"sub/roll.svg"}},
      {"tvcplay_DoubleDash", p, {"--", "-tvcsound.txt"}, 0, "Notes: 3\n",
       "Wrote -tvcsound.wav\nWrote -tvcsound.svg\n", "", {"-tvcsound.svg", "-tvcsound.wav"}},
      {"tvcplay_MissingInput", p, {"none.txt"}, 1, "", "", "tvcplay: ", {}},

      {"tvccas_Version", c, {"--version"}, 0, version("tvccas"), "", "", {}},
      {"tvccas_Help", c, {"--help"}, 0, "Usage: tvccas [--name NAME] [--autorun] LISTING [OUTPUT.cas|OUTPUT.wav]\n", "",
       "", {}},
      {"tvccas_NoArguments", c, {}, 2, "", "", usage_error("tvccas", "give a listing and an output file") + "Usage: tvccas",
       {}},
      {"tvccas_UnknownOption", c, {"--fast", "tvcsound.txt"}, 2, "", "", usage_error("tvccas", "unknown option --fast"), {}},
      {"tvccas_FlagWithAValue", c, {"--autorun=yes", "tvcsound.txt"}, 2, "", "",
       usage_error("tvccas", "--autorun takes no value"), {}},
      {"tvccas_NameForTheDefaultCas", c, {"--name", "SONG", "tvcsound.txt"}, 2, "", "",
       usage_error("tvccas", "--name is for a .wav output: a .cas file holds no name"), {}},
      {"tvccas_Drop", c, {"sub/tvcsound.txt"}, 0, "Wrote sub/tvcsound.cas: a BASIC program of ", " from address 0\n", "",
       {"sub/tvcsound.cas"}},
      {"tvccas_DoubleDash", c, {"--autorun", "--", "-tvcsound.txt"}, 0, "Wrote -tvcsound.cas: ", "", "",
       {"-tvcsound.cas"}},
      {"tvccas_MissingInput", c, {"none.txt"}, 1, "", "", "tvccas: ", {}},
  };
}

// The lambda names a test after its row, as in Rows/Companions.InProcess/tvcplay_Drop. Row names
// must therefore be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rows, Companions, testing::ValuesIn(rows()),
                         [](const testing::TestParamInfo<Row>& info) { return info.param.name; });

// A failure names the program and the file, on one line.
TEST_F(InDirectory, MissingInputIsNamedOnOneLine) {
  for (const Companion* program : {&kTvcmelody, &kTvcplay, &kTvccas}) {
    // Fresh streams for each program, or the count of newlines below would include the messages of
    // the programs before it.
    std::ostringstream out, err;
    EXPECT_EQ(program->run({"none.txt"}, out, err), 1);
    const std::string message = err.str();
    EXPECT_TRUE(message.starts_with(std::string(program->name) + ": ")) << message;
    EXPECT_NE(message.find("none.txt"), std::string::npos) << message;
    // Exactly one newline also means that no usage follows: that is kept for a wrong command line.
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
  }
}

struct LostReport {
  const Companion* program;
  std::vector<std::string> args;
  std::vector<std::string> made;  // the work is done; only its report is lost
};

// The report of work done, on a full device: the files are written and the run fails.
TEST_F(InDirectory, ReportThatCannotBeWrittenFailsTheRun) {
  const LostReport rows[] = {{&kTvcmelody, {"song.mid"}, {"song.melody.mid"}},
                             {&kTvcmelody, {"--list", "song.mid"}, {}},
                             {&kTvcplay, {"tvcsound.txt"}, {"tvcsound.svg", "tvcsound.wav"}},
                             {&kTvccas, {"tvcsound.txt"}, {"tvcsound.cas"}}};
  // The four runs share one directory, so the files of a run are removed at the end of its turn.
  // Otherwise song.melody.mid from the first would be counted against the second, which must make
  // nothing.
  for (const LostReport& row : rows) {
    tvctest::FullStream out(16);
    std::ostringstream err;
    EXPECT_EQ(row.program->run(row.args, out, err), 1) << row.program->name;
    // The whole text is compared, so a second message or a usage after the first would fail.
    EXPECT_EQ(err.str(), report_lost(row.program->name));
    EXPECT_EQ(made_files(dir_), row.made) << row.program->name;
    for (const std::string& name : row.made) fs::remove(dir_.file(name));
  }
}

// The real programs: a drop, a wrong command line, a report to a full device.
struct EndToEnd {
  const char* name;
  const Companion* program;
  std::vector<std::string> args;
  const char* stdout_to;  // a shell redirection of standard output, or "" to capture it
  int status;
  std::string out;  // exactly, or its end when the report is long
  // The start of standard error for status 2, where the usage follows; the whole of it otherwise.
  std::string err;
  std::vector<std::string> made;
};

void PrintTo(const EndToEnd& row, std::ostream* os) { *os << row.name; }

// Has no need of InDirectory: the child process is given its directory through RunOptions, and
// this process stays where it is.
class CompanionBinaries : public testing::TestWithParam<EndToEnd> {};

tvctest::RunResult run_binary(const tvctest::TempDir& dir, const EndToEnd& row) {
  tvctest::RunOptions run;
  run.directory = dir.path();
  run.input = "";
  run.program = row.program->binary;
  run.args = row.args;
  // The shell takes the word after its command string as $0 and the rest as $@, so the program and
  // its arguments pass through quoted and unchanged, while the redirection is pasted in for the
  // shell to interpret. For ">/dev/full" the command is exec "$0" "$@" >/dev/full. With exec the
  // program replaces the shell, and the exit status is its own.
  if (*row.stdout_to != '\0') run.launcher = {"/bin/sh", "-c", "exec \"$0\" \"$@\" " + std::string(row.stdout_to)};
  return tvctest::run_program(run);
}

// What the program in process writes for the same command line, for a byte-for-byte check.
std::string in_process_file(const EndToEnd& row, const std::string& name) {
  // A second directory with the same inputs, so that this run cannot overwrite the files it is to
  // be compared with.
  tvctest::TempDir dir;
  write_inputs(dir);
  const fs::path home = fs::current_path();
  fs::current_path(dir.path());
  std::ostringstream out, err;
  // Gets the row's own arguments, relative names included, hence the change of directory around
  // it. Its standard output is a working stream even for a row with a redirection, so a binary
  // that lost its report is compared with a run that did not.
  row.program->run(row.args, out, err);
  fs::current_path(home);
  return tvctest::read_file(dir.file(name));
}

TEST_P(CompanionBinaries, EndToEnd) {
  const EndToEnd& row = GetParam();
  tvctest::TempDir dir;
  write_inputs(dir);
  const tvctest::RunResult r = run_binary(dir, row);
  EXPECT_EQ(r.exit_status, row.status);
  EXPECT_TRUE(r.out.ends_with(row.out)) << r.out;
  // A redirected row has an empty out, which the check above would accept with any output. This
  // one makes sure that nothing reached the captured stream.
  if (*row.stdout_to != '\0') {
    EXPECT_EQ(r.out, "");
  }
  EXPECT_TRUE(r.err.starts_with(row.err)) << r.err;
  if (row.status != 2) {
    EXPECT_EQ(r.err, row.err);
  }
  EXPECT_EQ(made_files(dir), row.made);
  // Runs the program in process once per file made, so twice for the drop onto tvcplay.
  for (const std::string& name : row.made)
    EXPECT_EQ(tvctest::read_file(dir.file(name)), in_process_file(row, name)) << name;
}

// The redirected rows fail with status 1 even for --version and --help, and those that name an
// output still list it in made. A closed standard output (">&-") gives EBADF instead of ENOSPC, so
// that row spells out its message and does not use report_lost.
std::vector<EndToEnd> end_to_end_rows() {
  const Companion* m = &kTvcmelody;
  const Companion* p = &kTvcplay;
  const Companion* c = &kTvccas;
  return {
      {"tvcmelody_Drop", m, {"sub/song.mid"}, "", 0, "\nwrote sub/song.melody.mid\n", "", {"sub/song.melody.mid"}},
      {"tvcmelody_WrongCommandLine", m, {"song.mid", "--speed"}, "", 2, "", usage_error("tvcmelody", "--speed needs a value"), {}},
      {"tvcmelody_VersionToAFullDevice", m, {"--version"}, ">/dev/full", 1, "", report_lost("tvcmelody"), {}},
      {"tvcmelody_ListToAFullDevice", m, {"--list", "song.mid"}, ">/dev/full", 1, "", report_lost("tvcmelody"), {}},
      {"tvcmelody_ReportToAFullDevice", m, {"song.mid", "out.mid"}, ">/dev/full", 1, "", report_lost("tvcmelody"), {"out.mid"}},
      {"tvcplay_Drop", p, {"sub/tvcsound.txt"}, "", 0, "Wrote sub/tvcsound.wav\nWrote sub/tvcsound.svg\n", "",
       {"sub/tvcsound.svg", "sub/tvcsound.wav"}},
      {"tvcplay_WrongCommandLine", p, {"--svg"}, "", 2, "", usage_error("tvcplay", "--svg needs a file name"), {}},
      {"tvcplay_VersionToAClosedStdout", p, {"--version"}, ">&-", 1, "",
       "tvcplay: standard output: cannot write: " + std::string(std::strerror(EBADF)) + "\n", {}},
      {"tvcplay_HelpToAFullDevice", p, {"--help"}, ">/dev/full", 1, "", report_lost("tvcplay"), {}},
      {"tvcplay_ReportToAFullDevice", p, {"--", "-tvcsound.txt", "out.wav"}, ">/dev/full", 1, "", report_lost("tvcplay"), {"out.wav"}},
      {"tvccas_Drop", c, {"sub/tvcsound.txt"}, "", 0, " bytes counted from address 0\n", "", {"sub/tvcsound.cas"}},
      {"tvccas_WrongCommandLine", c, {"tvcsound.txt", "out.bas"}, "", 2, "",
       usage_error("tvccas", "the output must end in .cas or .wav"), {}},
      {"tvccas_ReportToAFullDevice", c, {"tvcsound.txt", "out.wav"}, ">/dev/full", 1, "", report_lost("tvccas"), {"out.wav"}},
  };
}

// The label Rows may be used again because the name of the test suite follows it:
// Rows/CompanionBinaries here, Rows/Companions above.
INSTANTIATE_TEST_SUITE_P(Rows, CompanionBinaries, testing::ValuesIn(end_to_end_rows()),
                         [](const testing::TestParamInfo<EndToEnd>& info) { return info.param.name; });

}  // namespace
