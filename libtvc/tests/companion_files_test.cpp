// The companions' files end to end, through the real binaries: each refuses to write over
// its input, writes into a FIFO as into a file, refuses inputs it must not read whole, and
// an interrupted run leaves no temporary file.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "file_support.h"
#include "fixture.h"
#include "listing.h"
#include "midi_write.h"
#include "run_program.h"

namespace {

namespace fs = std::filesystem;

// Each test makes a fresh temporary directory, puts a small generated song or listing in it, runs
// one of the three binaries there and compares the exit status, the messages and the names the
// directory holds afterwards. Three tables share the run helper, which waits for the program to
// end. The interruption test instead forks by itself, because it needs the process id to send a
// signal while the program is still writing.
enum class Program { Tvcmelody, Tvcplay, Tvccas };

// The paths are macros the build defines. With no default label, a compiler can warn when a new
// enumerator has no case; the empty string after the switch serves only values outside the enum.
const char* binary(Program p) {
  switch (p) {
    case Program::Tvcmelody: return TVCMELODY_BIN;
    case Program::Tvcplay: return TVCPLAY_BIN;
    case Program::Tvccas: return TVCCAS_BIN;
  }
  return "";
}

// The program starts inside the test's directory, so arguments can be bare names and the expected
// messages hold no temporary path. Its standard input is empty.
tvctest::RunResult run(Program p, const tvctest::TempDir& dir, const std::vector<std::string>& args) {
  tvctest::RunOptions options;
  options.program = binary(p);
  options.args = args;
  options.directory = dir.path();
  options.input = "";
  return tvctest::run_program(options);
}

std::string song() {
  tvc::midi::TrackWriter track;
  track.tempo(0, 500000);
  // Times are deltas: each note starts 0 ticks after the event before it and ends 240 ticks later.
  // At 480 ticks and 500000 microseconds a quarter note, that is 0.25 s a note and one second for
  // the four.
  for (int note : {60, 64, 67, 72}) track.note_on(0, 0, note, 90).note_off(240, 0, note);
  track.end_of_track();
  const tvc::midi::Bytes bytes = tvc::midi::smf(0, 480, {track});
  return std::string(bytes.begin(), bytes.end());
}

std::string listing() { return tvc::listing_text({{60, 50, 10}, {64, 50, 0}, {67, 100, 0}}); }

// The input each program reads, under the name given.
void write_input(Program p, const tvctest::TempDir& dir, const std::string& name) {
  tvctest::write_file(dir.file(name), p == Program::Tvcmelody ? song() : listing());
}

struct OverInputCase {
  const char* name;
  Program program;
  std::string input;  // written as the program's input
  // Runs after the input is written, since it may link to it; null when a row needs nothing more.
  std::function<void(const tvctest::TempDir&)> setup;
  std::vector<std::string> args;
  std::string err;
  friend void PrintTo(const OverInputCase& c, std::ostream* os) { *os << c.name; }
};

class OverTheInput : public testing::TestWithParam<OverInputCase> {};

TEST_P(OverTheInput, IsRefusedAndTheInputStays) {
  const OverInputCase& c = GetParam();
  const tvctest::TempDir dir;
  write_input(c.program, dir, c.input);
  if (c.setup) c.setup(dir);
  // Both snapshots are taken after setup and before the run, so a link made by setup counts as
  // belonging there.
  const std::string input = tvctest::read_file(dir.file(c.input));
  const std::vector<std::string> names = tvc::test::tree(dir.path());
  const tvctest::RunResult r = run(c.program, dir, c.args);
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(r.err, c.err);
  EXPECT_EQ(tvctest::read_file(dir.file(c.input)), input);
  // Equal names also show that no temporary and no other output was left: in the TvcplaySvg row
  // only the SVG clashes with the input, yet out.wav must not appear either.
  EXPECT_EQ(tvc::test::tree(dir.path()), names);
}

// The input is named again directly, through a symbolic link and with "./" in front, so comparing
// the names as text would not find every row. The message repeats the output name as the user
// spelled it.
INSTANTIATE_TEST_SUITE_P(
    Programs, OverTheInput,
    testing::Values(
        OverInputCase{"Tvcmelody", Program::Tvcmelody, "song.mid", nullptr, {"song.mid", "song.mid"},
                      "tvcmelody: song.mid: cannot write: it is the input file\n"},
        OverInputCase{"TvcplayThroughALink", Program::Tvcplay, "tvcsound.txt",
                      [](const auto& d) { fs::create_symlink("tvcsound.txt", d.file("out.wav")); },
                      {"tvcsound.txt", "out.wav", "--svg", "roll.svg"},
                      "tvcplay: out.wav: cannot write: it is the input file\n"},
        OverInputCase{"TvcplaySvg", Program::Tvcplay, "tvcsound.txt", nullptr,
                      {"tvcsound.txt", "out.wav", "--svg", "./tvcsound.txt"},
                      "tvcplay: ./tvcsound.txt: cannot write: it is the input file\n"},
        OverInputCase{"Tvccas", Program::Tvccas, "l.cas", nullptr, {"l.cas", "l.cas"},
                      "tvccas: l.cas: cannot write: it is the input file\n"}),
    [](const auto& info) { return std::string(info.param.name); });

struct FifoCase {
  const char* name;
  Program program;
  std::string input;
  std::string output;  // the extension tells tvccas what to write
  std::vector<std::string> options;
  friend void PrintTo(const FifoCase& c, std::ostream* os) { *os << c.name; }
};

class IntoAFifo : public testing::TestWithParam<FifoCase> {};

// What goes through the FIFO is what the program writes into a file, and the FIFO stays.
TEST_P(IntoAFifo, WritesWhatAFileWouldHold) {
  const FifoCase& c = GetParam();
  const tvctest::TempDir dir;
  write_input(c.program, dir, c.input);
  // Both names end in the same extension, because tvccas chooses its format by it and the two
  // outputs must be alike.
  const std::string file = "file" + c.output, fifo = "fifo" + c.output;
  const auto args = [&](const std::string& output) {
    std::vector<std::string> all = c.options;
    all.insert(all.end(), {c.input, output});
    return all;
  };
  // The run into a plain file comes first and gives the bytes to compare with.
  ASSERT_EQ(run(c.program, dir, args(file)).exit_status, 0);
  ASSERT_EQ(mkfifo(dir.file(fifo).c_str(), 0666), 0);
  // The copier has to be started before the program: opening a FIFO for writing blocks until
  // something opens it for reading.
  tvc::test::FifoCopier copier(dir.file(fifo), dir.file("copy"));
  const tvctest::RunResult r = run(c.program, dir, args(fifo));
  // The program may end while its last bytes are still on their way, so the copy is complete only
  // after this wait.
  copier.wait();
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(tvctest::read_file(dir.file("copy")) == tvctest::read_file(dir.file(file)));  // too long to print
  EXPECT_TRUE(fs::is_fifo(dir.file(fifo)));
  // The expected names are in sorted order, where "fifo" comes before "file".
  EXPECT_EQ(tvc::test::tree(dir.path()), (std::vector<std::string>{"copy", fifo, file, c.input}));
}

INSTANTIATE_TEST_SUITE_P(Programs, IntoAFifo,
                         testing::Values(FifoCase{"Tvcmelody", Program::Tvcmelody, "song.mid", ".mid", {}},
                                         FifoCase{"Tvcplay", Program::Tvcplay, "tvcsound.txt", ".wav", {}},
                                         FifoCase{"TvccasCas", Program::Tvccas, "tvcsound.txt", ".cas", {}},
                                         FifoCase{"TvccasWav", Program::Tvccas, "tvcsound.txt", ".wav", {"--name", "SONG"}}),
                         [](const auto& info) { return std::string(info.param.name); });

struct InputCase {
  const char* name;
  Program program;
  std::vector<std::string> args;
  std::string err;
  friend void PrintTo(const InputCase& c, std::ostream* os) { *os << c.name; }
};

class RefusedInput : public testing::TestWithParam<InputCase> {};

TEST_P(RefusedInput, SaysWhyAndWritesNothing) {
  const InputCase& c = GetParam();
  const tvctest::TempDir dir;
  // Made for every row, though only the directory rows name it, so that one expected tree fits
  // them all.
  fs::create_directory(dir.file("folder"));
  const tvctest::RunResult r = run(c.program, dir, c.args);
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, c.err);
  EXPECT_EQ(tvc::test::tree(dir.path()), std::vector<std::string>{"folder"});
}

// A device such as /dev/zero has no size to check beforehand and never ends, so the limit must be
// found while reading. For tvcmelody it is 64 << 20 bytes, which the message gives as 64 MiB.
INSTANTIATE_TEST_SUITE_P(
    Programs, RefusedInput,
    testing::Values(
        InputCase{"TvcmelodyEndless", Program::Tvcmelody, {"/dev/zero", "out.mid"},
                  "tvcmelody: /dev/zero: cannot read: it is larger than the limit of 64 MiB\n"},
        InputCase{"TvcmelodyDirectory", Program::Tvcmelody, {"folder", "out.mid"},
                  "tvcmelody: folder: cannot read: it is a directory\n"},
        InputCase{"TvcmelodyMissing", Program::Tvcmelody, {"--list", "song.mid"},
                  "tvcmelody: song.mid: cannot open: No such file or directory\n"},
        InputCase{"TvcplayEndless", Program::Tvcplay, {"/dev/zero", "out.wav"},
                  "tvcplay: /dev/zero: cannot read: it is larger than the limit of 16 MiB\n"},
        InputCase{"TvcplayDirectory", Program::Tvcplay, {"folder", "out.wav"},
                  "tvcplay: folder: cannot read: it is a directory\n"},
        InputCase{"TvccasEndless", Program::Tvccas, {"/dev/zero", "out.cas"},
                  "tvccas: /dev/zero: cannot read: it is larger than the limit of 16 MiB\n"},
        InputCase{"TvccasDirectory", Program::Tvccas, {"folder", "out.cas"},
                  "tvccas: folder: cannot read: it is a directory\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Gives 0 while there is no temporary yet. The file may vanish between the listing and the size
// query; the error_code form then returns the largest value instead of throwing, which ends the
// wait in the test below.
std::uintmax_t temporary_size(const tvctest::TempDir& dir) {
  const std::vector<std::string> found = tvc::test::temporaries(dir.path());
  std::error_code ignored;
  return found.empty() ? 0 : fs::file_size(dir.file(found[0]), ignored);
}

// Starts tvcplay in `dir` with nothing to read and its output thrown away.
pid_t start_tvcplay(const tvctest::TempDir& dir, const std::vector<std::string>& args) {
  const pid_t pid = fork();
  // The parent returns here, with -1 if the fork failed, which the caller checks. Everything below
  // runs in the child.
  if (pid != 0) return pid;
  const int null = open("/dev/null", O_RDWR);
  dup2(null, 0);
  dup2(null, 1);
  dup2(null, 2);
  // The child is a copy of the test process, so it leaves by _exit: a plain exit would flush the
  // test's buffered output a second time and run its exit handlers.
  if (chdir(dir.path().c_str()) != 0) _exit(126);
  // The pointers lead into args, which lives until execv replaces the process. The casts are
  // needed because execv takes pointers to non-const char, and the list must end with a null
  // pointer.
  std::vector<char*> argv{const_cast<char*>(TVCPLAY_BIN)};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  execv(TVCPLAY_BIN, argv.data());
  _exit(127);
}

// SIGTERM while tvcplay writes a long WAV: the half-written temporary goes, the old WAV
// stays, and the run ends as SIGTERM ends a program.
TEST(Interrupted, TvcplayLeavesNoTemporary) {
  const tvctest::TempDir dir;
  tvctest::write_file(dir.file("tvcsound.txt"), tvctest::hour_long_listing());
  // The length is given because the text holds zero bytes: 4 + 4 + 4 + 3 = 15. Without it the
  // string would stop after five.
  const std::string old_wav("RIFF\4\0\0\0WAVEold", 15);  // a WAV file, which tvcplay may replace
  tvctest::write_file(dir.file("out.wav"), old_wav);
  const pid_t pid = start_tvcplay(dir, {"tvcsound.txt", "out.wav"});
  ASSERT_GT(pid, 0);
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Waits until 1 MiB is in the temporary, so the signal arrives in the middle of writing; the
  // hour-long listing leaves plenty still to write. After 60 seconds it gives up, and the check
  // below reports it.
  while (temporary_size(dir) < (1 << 20) && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_GE(temporary_size(dir), 1u << 20) << "tvcplay wrote no WAV";
  kill(pid, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // The program must die of the signal itself; an ordinary exit, whatever its status, fails here.
  ASSERT_TRUE(WIFSIGNALED(status)) << "tvcplay ended with status " << status << " before the signal";
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_EQ(tvc::test::tree(dir.path()), (std::vector<std::string>{"out.wav", "tvcsound.txt"}));
  EXPECT_EQ(tvctest::read_file(dir.file("out.wav")), old_wav);
}

}  // namespace
