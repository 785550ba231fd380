// tvccas writing tape audio, end to end: the WAV read back must give the .cas program.
#include <gtest/gtest.h>

#include <cstdio>

#include "demodulate.h"
#include "support.h"

namespace tvccas {
namespace {

using tvc::Bytes;

using tvctest::read_file;
using tvctest::TempDir;
using tvctest::write_file;

// Size 158 stands for the worked example, whose program bytes are known; other sizes get a
// generated listing.
std::string listing_of(std::size_t program_bytes) {
  return program_bytes == 158 ? tvctest::listing({test::kExampleDataLine})
                              : test::listing_of_program_size(program_bytes);
}

class TapeRoundTrip : public testing::TestWithParam<std::size_t> {};

TEST_P(TapeRoundTrip, WavGivesBackTheCasProgram) {
  const std::size_t size = GetParam();
  const TempDir dir;
  write_file(dir.file("in.txt"), listing_of(size));
  ASSERT_EQ(test::run_tvccas(dir, {"in.txt", "song.cas"}).exit_status, 0);
  const tvctest::RunResult run = test::run_tvccas(dir, {"in.txt", "song.wav"});
  ASSERT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.err, "");

  const Bytes cas = tvctest::read_bytes(dir.file("song.cas"));
  const Bytes wav = tvctest::read_bytes(dir.file("song.wav"));
  const test::TapeFile tape = test::read_tape(wav);
  // The .cas file holds 144 header bytes before the program.
  EXPECT_EQ(tape.program, Bytes(cas.begin() + 144, cas.end()));
  EXPECT_EQ(tape.program.size(), size);
  // No --name was given, so the name comes from the output file: song.wav without its extension,
  // in upper case.
  EXPECT_EQ(tape.name, "SONG");
  EXPECT_FALSE(tape.autorun);

  char seconds[16];
  // Leaves out the 44 bytes of WAV header; a sample takes 2 bytes. The text must match the
  // program's own rounding to one decimal.
  std::snprintf(seconds, sizeof seconds, "%.1f", static_cast<double>(wav.size() - 44) / (2 * 44100));
  // The address of the last byte, so the count from address 0 is one more: 3000 bytes end at 9638
  // = 25A6h and need 9639.
  const unsigned last = 0x19EF + static_cast<unsigned>(size) - 1;
  char memory[64];
  std::snprintf(memory, sizeof memory, "19EFh to %04Xh, %u bytes", last, last + 1);
  EXPECT_EQ(run.out, "Wrote song.wav: a BASIC program of " + std::to_string(size) + " bytes\n" +
                         "Memory it needs: " + memory + " counted from address 0\n" +
                         "Name on tape: \"SONG\"\n" + "Tape playing time: " + seconds + " s\n");
}

// 255, 256 and 257 lie around the sector size: a full sector sends its size as 0, and one byte
// more needs a second sector. 3000 takes twelve, the last with 184 bytes.
INSTANTIATE_TEST_SUITE_P(Lengths, TapeRoundTrip, testing::Values(158, 255, 256, 257, 3000),
                         [](const auto& info) { return std::to_string(info.param); });

// The silences take 5 s and the 15360 leader cycles of 21 samples about 7.3 s, which leaves
// roughly 0.8 s for the blocks. The mixed-case file name also shows that the extension's case does
// not matter and that the default name is upper-cased.
TEST(TapeCli, ExamplePlaysForThirteenSeconds) {
  const TempDir dir;
  write_file(dir.file("in.txt"), listing_of(158));
  const tvctest::RunResult run = test::run_tvccas(dir, {"in.txt", "TvcSound.Wav"});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_NE(run.out.find("Name on tape: \"TVCSOUND\"\nTape playing time: 13.1 s\n"), std::string::npos)
      << run.out;
}

TEST(TapeCli, NameAndAutorunReachTheHeader) {
  const TempDir dir;
  write_file(dir.file("in.txt"), listing_of(158));
  const tvctest::RunResult run =
      test::run_tvccas(dir, {"--name", "My Tune", "--autorun", "in.txt", "out.wav"});
  ASSERT_EQ(run.exit_status, 0) << run.err;
  const test::TapeFile tape = test::read_tape(tvctest::read_bytes(dir.file("out.wav")));
  // A name given with --name keeps its lower case, unlike one taken from the file name.
  EXPECT_EQ(tape.name, "My Tune");
  EXPECT_TRUE(tape.autorun);
  EXPECT_EQ(tape.program, test::kExampleProgram);
}

struct UsageCase {
  const char* name;
  std::vector<std::string> arguments;
  // The text between "tvccas: " and the blank line before the usage.
  const char* message;
};

void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

class TapeCliRefuses : public testing::TestWithParam<UsageCase> {};

TEST_P(TapeCliRefuses, WithUsageAndNoOutput) {
  const UsageCase& c = GetParam();
  const TempDir dir;
  // A good listing, so that only the arguments can be the reason for the refusal.
  write_file(dir.file("in.txt"), listing_of(158));
  const tvctest::RunResult run = test::run_tvccas(dir, c.arguments);
  EXPECT_EQ(run.exit_status, 2);
  EXPECT_EQ(run.out, "");
  // Searching backwards from position 0 can match only at the start, so this is a starts-with
  // test; the rest of the usage text stays free to change.
  EXPECT_EQ(run.err.rfind(std::string("tvccas: ") + c.message + "\n\nUsage: tvccas", 0), 0u) << run.err;
  EXPECT_EQ(tvctest::names_in(dir.path()), std::vector<std::string>{"in.txt"});
}

// "SEVENTEEN LETTERS" has 17 characters with its blank, one over the limit. In NameWithoutValue
// the option comes last, so nothing follows that could be its value.
INSTANTIATE_TEST_SUITE_P(
    Arguments, TapeCliRefuses,
    testing::Values(
        UsageCase{"NameTooLong", {"--name", "SEVENTEEN LETTERS", "in.txt", "out.wav"},
                  "the name must be at most 16 printable ASCII characters without '\"'"},
        UsageCase{"NameWithQuote", {"--name", "A\"B", "in.txt", "out.wav"},
                  "the name must be at most 16 printable ASCII characters without '\"'"},
        UsageCase{"NameForCas", {"--name", "A", "in.txt", "out.cas"},
                  "--name is for a .wav output: a .cas file holds no name"},
        UsageCase{"NameWithoutValue", {"in.txt", "out.wav", "--name"}, "--name needs a name"},
        UsageCase{"OtherExtension", {"in.txt", "out.mp3"}, "the output must end in .cas or .wav"}),
    [](const auto& info) { return std::string(info.param.name); });

// A fault in the listing gives status 1 and no usage text, and the earlier out.wav must keep its
// content, as with a .cas output.
TEST(TapeCli, RefusedListingLeavesNoWav) {
  const TempDir dir;
  write_file(dir.file("in.txt"), tvctest::listing({"300 data 1,1"}));
  write_file(dir.file("out.wav"), "old");
  const tvctest::RunResult run = test::run_tvccas(dir, {"in.txt", "out.wav"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.err, "tvccas: in.txt: line 9: the data ends without the end pair -1,-1\n");
  EXPECT_EQ(tvctest::names_in(dir.path()), (std::vector<std::string>{"in.txt", "out.wav"}));
  EXPECT_EQ(read_file(dir.file("out.wav")), "old");
}

}  // namespace
}  // namespace tvccas
