// make_song, the whole way in memory as the browser page calls it: the same outputs, the
// same report and the same words as the tvcsong command.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixture.h"
#include "read_file.h"
#include "run_program.h"
#include "song.h"
#include "songs.h"

namespace {

using tvcsong::Kind;
using tvctest::read_file;
using tvctest::TempDir;

tvcsong::Bytes bytes_of(const std::string& text) { return tvcsong::Bytes(text.begin(), text.end()); }

TEST(MakeSong, EveryOutputIsWhatTheCommandWrites) {
  const std::string song = tvcsong::test::picture_song();
  const tvcsong::Song made = tvcsong::make_song(bytes_of(song), "music/song.mid", {"--chord", "low"}, true);
  ASSERT_EQ(made.status, 0) << made.messages;
  EXPECT_EQ(made.error, "");

  const TempDir dir;
  std::filesystem::create_directory(dir.file("music"));
  tvctest::write_file(dir.file("music/song.mid"), song);
  const std::vector<std::string> names{"music/song.melody.mid", "music/song.txt",         "music/song.cas",
                                       "music/song.tape.wav",   "music/song.preview.wav", "music/song.svg"};
  const tvctest::RunResult run = tvctest::run_in(
      tvctest::program_from_environment("TVCSONG"),
      {"--chord", "low", "--melody", names[0], "--listing", names[1], "--cas", names[2], "--tape", names[3],
       "--preview", names[4], "--picture", names[5], "music/song.mid"},
      dir.path());
  ASSERT_EQ(run.exit_status, 0) << run.err;
  ASSERT_EQ(made.outputs.size(), 6u);
  for (std::size_t k = 0; k < names.size(); ++k) {
    const tvcsong::Output* o = made.output(static_cast<Kind>(k));
    ASSERT_NE(o, nullptr) << k;
    EXPECT_EQ(o->name, names[k]);
    EXPECT_TRUE(std::string(o->bytes.begin(), o->bytes.end()) == read_file(dir.file(names[k]))) << names[k];
  }
  EXPECT_TRUE(run.out.starts_with(made.report)) << made.report;

  // What the page shows beside them: the parts as --list has them, the choice, the log.
  ASSERT_EQ(made.parts.size(), 3u);
  EXPECT_EQ(made.chosen, 0u);
  EXPECT_EQ(made.parts[0].track_name, "Lead");
  EXPECT_TRUE(made.parts[2].drums);
  EXPECT_NE(made.catalogue.find("without --track and --channel: track 2, channel 1"), std::string::npos);
  ASSERT_FALSE(made.changes.empty());
  EXPECT_EQ(made.changes.front().where, "bar 3 beat 1");
}

struct Refusal {
  const char* name;
  std::string song;
  std::vector<std::string> options;
  int status;
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

class MakeSongRefuses : public testing::TestWithParam<Refusal> {};

// The error the page shows is the command's standard error, word for word.
TEST_P(MakeSongRefuses, InTheCommandsWords) {
  const Refusal& r = GetParam();
  const tvcsong::Song made = tvcsong::make_song(bytes_of(r.song), "song.mid", r.options);
  const TempDir dir;
  tvctest::write_file(dir.file("song.mid"), r.song);
  std::vector<std::string> args = r.options;
  args.push_back("song.mid");
  const tvctest::RunResult run = tvctest::run_in(tvctest::program_from_environment("TVCSONG"), args, dir.path());
  EXPECT_EQ(made.status, r.status);
  EXPECT_EQ(run.exit_status, r.status);
  EXPECT_EQ(made.messages, run.err);
  EXPECT_TRUE(made.messages.ends_with(made.error) && made.error.starts_with("tvcsong: ")) << made.error;
  EXPECT_TRUE(made.outputs.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Errors, MakeSongRefuses,
    testing::Values(Refusal{"Damaged", "MThd", {}, 1}, Refusal{"TooLong", tvcsong::test::long_song(), {}, 1},
                    Refusal{"WrongOption", tvcsong::test::pop_song(true), {"--chord", "middle"}, 2},
                    Refusal{"NoSuchPart", tvcsong::test::pop_song(true), {"--track", "Flute"}, 1},
                    // The command reads no more of a file than the MIDI files' limit; the page's
                    // bytes meet the same limit, one byte past it.
                    Refusal{"LargerThanTheLimit", std::string(tvc::kMaxMidiFileBytes + 1, 'M'), {}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
