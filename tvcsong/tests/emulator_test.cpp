// What tvcsong writes, on the emulated TVC: the .cas quickloaded and the tape sound
// loaded through the ROM's own LOAD each run to their end, and the sound generator is
// given every pair of the listing, pitch by pitch, in order.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "fixture.h"
#include "listing.h"
#include "run_program.h"
#include "songs.h"

namespace {

using tvctest::read_file;
using tvctest::TempDir;

// The pitch of each pair the player started: a write of volume 4 to port 06h begins a
// pair, and the writes to 05h and 04h after it hold its pitch code.
std::vector<int> pitches_played(const std::string& ports_log) {
  std::vector<int> pitches;
  std::istringstream in(ports_log);
  double time;
  std::string port, value;
  int high = -1;
  bool started = false;
  while (in >> time >> port >> value) {
    const int v = std::stoi(value, nullptr, 16);
    if (port == "06") {
      started = ((v >> 2) & 15) == 4;
      high = -1;
    } else if (started && port == "05") {
      high = v & 15;
    } else if (started && port == "04" && high >= 0) {
      pitches.push_back(high << 8 | v);
      started = false;
    }
  }
  return pitches;
}

struct Load {
  const char* name;
  const char* script;  // of the emulator's folder
  const char* file;    // what tvcsong wrote
};

void PrintTo(const Load& l, std::ostream* os) { *os << l.name; }

class OnTheTvc : public testing::TestWithParam<Load> {};

TEST_P(OnTheTvc, LoadsAndPlaysEveryPair) {
  const std::string emulator = TVC_EMULATOR;
  ASSERT_TRUE(std::filesystem::exists(emulator + "/run.sh"))
      << "the emulated TVC is missing: " << emulator << " (../shared beside the source, or -DTVC_SHARED_DIR)";
  const TempDir dir;
  tvctest::write_file(dir.file("song.mid"), tvcsong::test::pop_song(true));
  const tvctest::RunResult made =
      tvctest::run_in(tvctest::program_from_environment("TVCSONG"),
                      {"--cas", "song.cas", "--tape", "song.tape.wav", "--listing", "tvcsound.txt", "song.mid"}, dir.path());
  ASSERT_EQ(made.exit_status, 0) << made.err;

  tvctest::RunOptions run;
  run.program = "sh";
  const tvctest::RunResult played =
      tvctest::run_in(run, {emulator + "/" + GetParam().script, GetParam().file, "tvc", "200"}, dir.path());
  EXPECT_TRUE(read_file(dir.file("tvc/result.txt")).starts_with("PASS")) << played.out;

  std::vector<int> listed;
  for (const tvc::Pair& p : tvc::parse_listing(read_file(dir.file("tvcsound.txt"))).pairs) listed.push_back(p.pitch);
  EXPECT_EQ(pitches_played(read_file(dir.file("tvc/ports.log"))), listed);
}

INSTANTIATE_TEST_SUITE_P(Loads, OnTheTvc,
                         testing::Values(Load{"Cas", "run.sh", "song.cas"}, Load{"Tape", "run_tape.sh", "song.tape.wav"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
