// The tvccas binary end to end: console output, exit status and the files it leaves.
#include <gtest/gtest.h>

#include <filesystem>

#include "cas.h"
#include "midi_write.h"
#include "support.h"

namespace tvccas {
namespace {

using tvctest::read_file;
using tvctest::TempDir;
using tvctest::write_file;

// The worked example's listing as midi2tvc makes it from the melody's three note groups.
std::string example_listing_from_midi2tvc(const TempDir& dir) {
  const Bytes midi = tvc::midi::melody_file({{60, 24, 10}, {62, 144, 0}, {64, 48, 3}}, 96, 500000);
  write_file(dir.file("example.mid"), midi);
  const tvctest::RunResult made = test::run_midi2tvc(dir, {"example.mid"});
  // EXPECT rather than ASSERT, because GoogleTest's fatal assertions need a function that returns
  // void.
  EXPECT_EQ(made.exit_status, 0) << made.err;
  // The MIDI file has to go, since the caller later compares the directory's whole content.
  std::filesystem::remove(dir.file("example.mid"));
  return read_file(dir.file("tvcsound.txt"));
}

// Both programs run in one directory, so tvccas reads the very file midi2tvc wrote.
TEST(TvccasCli, WritesTheGoldenCasFromMidi2tvcsListing) {
  const TempDir dir;
  const std::string listing = example_listing_from_midi2tvc(dir);
  // Stops here if the listing differs, because the program bytes below belong to exactly this
  // text.
  ASSERT_EQ(listing, tvctest::listing({test::kExampleDataLine}));

  const tvctest::RunResult run = test::run_tvccas(dir, {"tvcsound.txt", "tvcsound.cas"});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.err, "");
  // The program starts at 19EFh = 6639, so its 158 bytes end at 6796 = 1A8Ch. Counted from address
  // 0 that makes 6797 bytes.
  EXPECT_EQ(run.out,
            "Wrote tvcsound.cas: a BASIC program of 158 bytes\n"
            "Memory it needs: 19EFh to 1A8Ch, 6797 bytes counted from address 0\n");
  const Bytes cas = tvctest::read_bytes(dir.file("tvcsound.cas"));
  ASSERT_EQ(cas.size(), 302u);
  // Starting from zeros makes the comparison below cover each header byte that is not set here.
  Bytes expected(144, 0);
  expected[0] = 0x11;   // a non-buffered file
  expected[2] = 2;      // 302 bytes: two blocks of 128
  expected[4] = 46;     // and 46 bytes
  expected[0x81] = 1;   // a BASIC program
  expected[0x82] = 158; // of 158 bytes
  expected.insert(expected.end(), test::kExampleProgram.begin(), test::kExampleProgram.end());
  EXPECT_EQ(cas, expected);
  // A temporary file left beside the output would show up as a third name.
  EXPECT_EQ(tvctest::names_in(dir.path()), (std::vector<std::string>{"tvcsound.cas", "tvcsound.txt"}));
}

TEST(TvccasCli, ReplacesAnOldOutputAndKeepsItsPermissions) {
  const TempDir dir;
  write_file(dir.file("in.txt"), tvctest::listing({test::kExampleDataLine}));
  // Carries the same marks as a real one, 11h at 0 and 1 at 129 = 81h, with both length bytes of
  // the program 0.
  std::string old(144, '\0');  // a .cas of an empty program
  old[0] = 0x11;
  old[129] = 1;
  write_file(dir.file("out.cas"), old);
  const tvctest::RunResult run = test::run_tvccas(dir, {"--autorun", "in.txt", "out.cas"});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  const std::string cas = read_file(dir.file("out.cas"));
  ASSERT_EQ(cas.size(), 302u);
  // A plain char may be signed, and FFh would then compare as -1 instead of 255.
  EXPECT_EQ(static_cast<std::uint8_t>(cas[0x84]), 0xff);
  const auto perms = std::filesystem::status(dir.file("out.cas")).permissions();
  // If the output were created readable by its owner alone and then moved over the old file, this
  // bit would be lost.
  EXPECT_NE(perms & std::filesystem::perms::group_read, std::filesystem::perms::none);
}

struct Refusal {
  // Ends up in the test's name, so it must be unique and hold just letters, digits or underscores.
  const char* name;
  std::string listing;
  const char* message;  // what follows "tvccas: in.txt: "
};

// GoogleTest finds this through the argument's namespace and shows the name instead of the
// struct's raw bytes.
void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }

std::vector<Refusal> refusals() {
  // One character over the limit: 9 for "300 data ", 234 digits and 8 for the rest make 251.
  const std::string long_line = "300 data " + std::string(234, '1') + ",1,-1,-1";
  return {
      {"AnotherProgram", tvctest::player_lines_with(6, "290 goto 220") + "300 data -1,-1\r\n",
       "line 7: expected the player line \"290 goto 230\", found \"290 goto 220\""},
      {"LineOver250Characters", tvctest::listing({long_line}),
       "line 9: the line has 251 characters; TVC BASIC takes at most 250"},
      {"LineNumberOver9999", tvctest::listing({"300 data 1,1", "10000 data -1,-1"}),
       "line 10: line number 10000 is over 9999, the highest TVC BASIC takes"},
      {"LineWithoutNumber", tvctest::listing({"300 data 1,1", "-1,-1"}),
       "line 10: the line has no line number (TVC BASIC would take it as a direct command)"},
      {"NonAsciiByte", tvctest::listing({"300 data 1,1\xc3\xa9", "310 data -1,-1"}),
       "line 9: byte 195 at column 13 is not printable ASCII"},
      {"BareLineFeed", tvctest::player_lines_with(0, "220 RESTORE 300\r\n230 READ G,I\n"),
       "line 2: bare LF: every line must end with CR LF"},
      {"BadEntry", tvctest::listing({"300 data 4096,1,-1,-1"}),
       "line 9: pitch 4096 is out of range 0..4095"},
      {"NoEndPair", tvctest::listing({"300 data 1,1"}), "line 9: the data ends without the end pair -1,-1"},
      // One byte more than the largest program measured to run: the TVC stops it with error 6.
      {"ProgramOverTheMemoryLimit", test::listing_of_program_size(42098),
       "the program takes 42098 bytes (19EFh to BE60h), more than the 42097 that TVC BASIC runs on a TVC 64k: "
       "make the melody shorter (tvcmelody --bars)"},
  };
}

class TvccasRefuses : public testing::TestWithParam<Refusal> {};

// The old output stays as it was and no temporary file is left behind.
TEST_P(TvccasRefuses, WithTheLineAndNoOutput) {
  // The whole of standard error is compared, so a second message or a usage text would fail the
  // case too.
  const Refusal& c = GetParam();
  const TempDir dir;
  write_file(dir.file("in.txt"), c.listing);
  for (const char* output : {"new.cas", "old.cas"}) {
    // Written just before the second run, so the first run meets no earlier output and the second
    // has one to preserve.
    if (std::string(output) == "old.cas") write_file(dir.file(output), "old");
    const tvctest::RunResult run = test::run_tvccas(dir, {"in.txt", output});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, std::string("tvccas: in.txt: ") + c.message + "\n");
  }
  // Covers both runs at once: new.cas must not exist, and old.cas must be the only other file
  // beside the listing.
  EXPECT_EQ(tvctest::names_in(dir.path()), (std::vector<std::string>{"in.txt", "old.cas"}));
  EXPECT_EQ(read_file(dir.file("old.cas")), "old");
}

INSTANTIATE_TEST_SUITE_P(Listings, TvccasRefuses, testing::ValuesIn(refusals()),
                         [](const auto& info) { return std::string(info.param.name); });

// The other side of the limit from the ProgramOverTheMemoryLimit case, one byte smaller: 6639 +
// 42097 = 48736, so the last byte lies at 48735 = BE5Fh.
TEST(TvccasCli, AcceptsTheLargestProgramKnownToRun) {
  const TempDir dir;
  write_file(dir.file("in.txt"), test::listing_of_program_size(42097));
  const tvctest::RunResult run = test::run_tvccas(dir, {"in.txt", "out.cas"});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.out,
            "Wrote out.cas: a BASIC program of 42097 bytes\n"
            "Memory it needs: 19EFh to BE5Fh, 48736 bytes counted from address 0\n");
  EXPECT_EQ(tvctest::read_bytes(dir.file("out.cas")).size(), 144u + 42097u);
}

// The directory starts empty and must stay so: a listing that cannot be opened leads to no output
// file. The end of the message is the system's own text for the error.
TEST(TvccasCli, RefusesAListingItCannotRead) {
  const TempDir dir;
  const tvctest::RunResult run = test::run_tvccas(dir, {"missing.txt", "out.cas"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.err, "tvccas: missing.txt: cannot open: No such file or directory\n");
  EXPECT_TRUE(tvctest::names_in(dir.path()).empty());
}

// Run as nobody, so that the directory's missing write right holds for root too.
TEST(TvccasCli, LeavesNothingWhenTheOutputCannotBeWritten) {
  const TempDir dir;
  write_file(dir.file("in.txt"), tvctest::listing({test::kExampleDataLine}));
  // Replaces the directory's rights as a whole. Others may still list and enter it, which the run
  // needs to reach in.txt, but only the owner can create files. The listing has to be written
  // before this.
  std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all |
                                               std::filesystem::perms::group_read |
                                               std::filesystem::perms::group_exec |
                                               std::filesystem::perms::others_read |
                                               std::filesystem::perms::others_exec);
  // Adds to the file's rights instead of replacing them; without it the run could fail on reading
  // the listing and never get to the output.
  std::filesystem::permissions(dir.file("in.txt"), std::filesystem::perms::others_read,
                               std::filesystem::perm_options::add);
  const tvctest::RunResult run = test::run_tvccas(dir, {"in.txt", "out.cas"}, true);
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "tvccas: out.cas: cannot create: Permission denied\n");
  EXPECT_EQ(tvctest::names_in(dir.path()), std::vector<std::string>{"in.txt"});
}

// Help that was asked for goes to standard output with status 0, while wrong arguments give status
// 2 and the usage on standard error. Status 1 is what the tests above expect for a bad listing or
// a file error.
TEST(TvccasCli, UsageSaysWhatItConverts) {
  const TempDir dir;
  const tvctest::RunResult help = test::run_tvccas(dir, {"--help"});
  EXPECT_EQ(help.exit_status, 0);
  EXPECT_NE(help.out.find("listing that midi2tvc wrote"), std::string::npos);
  EXPECT_NE(help.out.find("not a general TVC BASIC tokeniser"), std::string::npos);

  // No arguments, one too many, an unknown option and an unsupported extension. The first element
  // names its type because the bare braces after it have none to deduce. No in.txt exists here, so
  // status 2 also shows that arguments are judged before the listing is opened.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{}, {"in.txt", "a.cas", "b.cas"}, {"--bogus", "in.txt", "out.cas"}, {"in.txt", "out.bas"}}) {
    const tvctest::RunResult run = test::run_tvccas(dir, arguments);
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("Usage: tvccas"), std::string::npos) << run.err;
  }
  EXPECT_TRUE(tvctest::names_in(dir.path()).empty());
}

}  // namespace
}  // namespace tvccas
