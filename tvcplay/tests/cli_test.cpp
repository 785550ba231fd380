// The real tvcplay binary: its summary, its files, and every refusal leaving nothing behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli_fixture.h"
#include "fixture.h"
#include "listing.h"
#include "tvc_model.h"
#include "wav_read.h"

namespace {

using tvcplay::test::CliTest;

using tvctest::listing;

// Two notes, pitches 3349 and 3431, with a rest, pitch 4095, between them; the second number of a
// pair is its duration, and -1,-1 ends the data. Several tests count on two notes, so a change
// here changes their expected bars and summary.
const std::string kThreePairs = listing({"300 data 3349,4,4095,2,3431,28,-1,-1"});

TEST_F(CliTest, RendersBothAndPrintsTheSummary) {
  write("tvcsound.txt", kThreePairs);
  const auto run = tvcplay({"tvcsound.txt", "preview.wav", "--svg", "roll.svg"});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.out,
            "Notes: 2\nRests: 1\n"
            // (0+1+3) + (1+1+1) + (1+1+28), and the 0.21 of a unit the first SOUND of
            // this program sounds before its units
            "Playing time: 0.748 s (37.21 units of 20.096 ms)\n"
            "Wrote preview.wav\nWrote roll.svg\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(files(), (std::vector<std::string>{"preview.wav", "roll.svg", "tvcsound.txt"}));
  const auto wav = tvctest::read_wav(path("preview.wav"));
  EXPECT_EQ(wav.sample_rate, 44100);
  // A unit is 0.020096 * 44100 = 886.2336 samples, so the 37 whole units alone are about 32790.6.
  // The lead comes from the model, not from the printed 37.21, because two decimals are too coarse
  // for a length exact to the sample, and the sum is rounded only once.
  EXPECT_EQ(static_cast<long long>(wav.samples.size()), std::llround((37 + tvc::first_sound_lead(tvc::parse_listing(kThreePairs).lines.size())) * 0.020096 * 44100));
  // The rest draws no bar, so three pairs give two.
  EXPECT_EQ(svg_rects("roll.svg"), 2);
  // Other users must be able to read the result, which a file created for its owner alone would
  // fail.
  EXPECT_EQ(std::filesystem::status(path("preview.wav")).permissions() & std::filesystem::perms::others_read,
            std::filesystem::perms::others_read);
}

TEST_F(CliTest, WritesOnlyWhatIsAskedFor) {
  write("tvcsound.txt", kThreePairs);
  EXPECT_EQ(tvcplay({"tvcsound.txt", "--svg", "roll.svg"}).exit_status, 0);
  EXPECT_EQ(files(), (std::vector<std::string>{"roll.svg", "tvcsound.txt"}));
  // Without this the roll of the first run would still be listed after the second, which asks for
  // a WAV only.
  std::filesystem::remove(path("roll.svg"));
  EXPECT_EQ(tvcplay({"tvcsound.txt", "preview.wav"}).exit_status, 0);
  EXPECT_EQ(files(), (std::vector<std::string>{"preview.wav", "tvcsound.txt"}));
}

TEST_F(CliTest, EmptyMelodyGivesAnEmptyWavAndAnEmptyRoll) {
  // The end pair alone starts no SOUND, so no lead is added either, and the summary shows exactly
  // 0 units.
  write("tvcsound.txt", listing({"300 data -1,-1"}));
  const auto run = tvcplay({"tvcsound.txt", "preview.wav", "--svg", "roll.svg"});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.out, "Notes: 0\nRests: 0\nPlaying time: 0.000 s (0 units of 20.096 ms)\nWrote preview.wav\nWrote roll.svg\n");
  EXPECT_TRUE(tvctest::read_wav(path("preview.wav")).samples.empty());
  EXPECT_EQ(svg_rects("roll.svg"), 0);
}

// One listing that must be refused. The name also becomes the suffix of the test's name, so it
// must be unique and hold only letters and digits, and PrintTo shows it in failures in place of
// the raw fields.
struct Refusal {
  const char* name;
  std::string listing;
  const char* message;  // after "tvcplay: tvcsound.txt: "
  friend void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }
};

// CliTest already derives from testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class RefusedListing : public CliTest, public testing::WithParamInterface<Refusal> {};

TEST_P(RefusedListing, NamesTheLineAndWritesNothing) {
  write("tvcsound.txt", GetParam().listing);
  // An output left by an earlier run must survive a refusal, so its content is compared at the
  // end: opening the file for writing too early would truncate it.
  write("preview.wav", "an older rendering");
  const auto run = tvcplay({"tvcsound.txt", "preview.wav", "--svg", "roll.svg"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.out, "");
  // rfind from position 0 can match only at the start, so this is a prefix test, and the messages
  // in the table may stop before the real one ends. The newline count then shows that nothing but
  // this one line was printed.
  EXPECT_EQ(run.err.rfind(std::string("tvcplay: tvcsound.txt: ") + GetParam().message, 0), 0u) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_EQ(files(), (std::vector<std::string>{"preview.wav", "tvcsound.txt"}));
  EXPECT_EQ(read("preview.wav"), "an older rendering");
}

// The prefix has 9 characters and each "0,0," adds 4: after 59 rounds the line has 245, still
// under 247, and the 60th makes it 249. The end pair's 5 bring it to 254, the number the
// LineOver250 message must name.
std::string long_line() {
  std::string line = "300 data ";
  while (line.size() < 247) line += "0,0,";
  return line + "-1,-1";
}

INSTANTIATE_TEST_SUITE_P(
    Listings, RefusedListing,
    testing::Values(
        Refusal{"NoPlayerLines", "300 data 3349,4,-1,-1\r\n", "line 1: expected the player line \"220 RESTORE 300\""},
        Refusal{"OtherPlayerLine",
                "220 RESTORE 300\r\n230 READ G,I\r\n240 if g=-1 then goto 295\r\n"
                "250 SOUND PITCH G,DURATION 2,VOLUME 4\r\n",
                "line 4: expected the player line \"250 SOUND; PITCH G,DURATION 2,VOLUME 4\""},
        Refusal{"MalformedEntry", listing({"300 data 3349,4x,-1,-1"}), "line 9: malformed DATA entry \"4x\""},
        Refusal{"PitchOutOfRange", listing({"300 data 3349,4", "310 data 5000,4,-1,-1"}), "line 10: pitch 5000"},
        Refusal{"PairCutInHalf", listing({"300 data 3349,4,3431"}), "line 9: the data ends after a pitch"},
        Refusal{"NoEndPair", listing({"300 data 3349,4", "310 data 3431,4"}), "line 10: the data ends without the end pair"},
        Refusal{"LineOver250", listing({long_line()}), "line 9: the line has 254 characters"},
        Refusal{"NumbersOutOfOrder", listing({"300 data 3349,4", "320 data 3349,4", "310 data -1,-1"}),
                "line 11: line number 310 does not follow 320"},
        Refusal{"FirstDataLineNot300", listing({"400 data -1,-1"}), "line 9: the first data line must be 300"},
        Refusal{"BareLf", listing({"300 data 3349,4"}) + "310 data -1,-1\n", "line 10: bare LF"},
        Refusal{"AfterTheEndPair", listing({"300 data -1,-1", "310 data 3349,4"}), "line 10: a line after the end pair"}),
    [](const auto& info) { return std::string(info.param.name); });

struct UsageCase {
  const char* name;
  const char* arguments;
  int status;
  const char* out_start;
  const char* err_start;  // the first line of standard error
  friend void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }
};

class Usage : public CliTest, public testing::WithParamInterface<UsageCase> {};

TEST_P(Usage, AnswersAndWritesNothing) {
  // The listing is a good one, so a refusal can come only from the arguments.
  write("tvcsound.txt", kThreePairs);
  const auto run = tvcplay(tvctest::words(GetParam().arguments));
  EXPECT_EQ(run.exit_status, GetParam().status);
  EXPECT_EQ(run.out.rfind(GetParam().out_start, 0), 0u) << run.out;
  const std::string err_start = GetParam().err_start;
  EXPECT_EQ(run.err.rfind(err_start, 0), 0u) << run.err;
  // err_start ends in its own newline and the added text begins with another, so an empty line
  // must separate the message from the usage text. Help ends with status 0 and has its usage on
  // standard output instead.
  if (GetParam().status != 0) {
    EXPECT_EQ(run.err.rfind(err_start + "\nUsage: tvcplay LISTING [WAV] [--svg SVG]\n", 0), 0u) << run.err;
  }
  EXPECT_EQ(files(), std::vector<std::string>{"tvcsound.txt"});
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, Usage,
    testing::Values(UsageCase{"Help", "--help", 0, "Usage: tvcplay LISTING [WAV] [--svg SVG]\n", ""},
                    UsageCase{"NoArguments", "", 2, "", "tvcplay: no listing given\n"},
                    UsageCase{"UnknownOption", "tvcsound.txt a.wav --rate 8000", 2, "", "tvcplay: unknown option --rate\n"},
                    UsageCase{"SvgWithoutName", "tvcsound.txt a.wav --svg", 2, "", "tvcplay: --svg needs a file name\n"},
                    UsageCase{"TooMany", "tvcsound.txt a.wav b.wav", 2, "", "tvcplay: too many arguments: b.wav\n"},
                    UsageCase{"SameOutputTwice", "tvcsound.txt a.out --svg a.out", 2, "",
                              "tvcplay: the WAV file and the SVG file are both \"a.out\"\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// One run that fails on a file rather than on the listing's content. The listing is optional so
// that a case can have no such file at all, which is different from an empty one.
struct FileFailure {
  const char* name;
  std::optional<std::string> listing;  // "tvcsound.txt", when there is one
  std::vector<std::string> arguments;
  const char* err;
  long file_size_limit = 0;
  const char* only_on = nullptr;  // the one platform that has the case
  friend void PrintTo(const FileFailure& f, std::ostream* os) { *os << f.name; }
};

class FileFailures : public CliTest, public testing::WithParamInterface<FileFailure> {};

TEST_P(FileFailures, SayWhichFileAndLeaveNoOutput) {
  const FileFailure& c = GetParam();
  if (c.only_on != nullptr && tvctest::platform_of("TVCPLAY") != c.only_on) GTEST_SKIP() << "only on " << c.only_on;
  if (c.listing) write("tvcsound.txt", *c.listing);
  const auto run = tvcplay(c.arguments, c.file_size_limit);
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, c.err);
  // The outputs stand or fall together: when only the SVG cannot be created, no preview.wav may
  // remain either.
  EXPECT_EQ(files(), c.listing ? std::vector<std::string>{"tvcsound.txt"} : std::vector<std::string>{});
}

// The messages are compared whole, with the system's own error text. In the last case the two
// pairs last (0 + 1 + 254) + (1 + 1 + 255) = 512 units, more than 450000 samples, so the WAV is
// far larger than the limit of 16 * 1024 bytes and the write is sure to be cut off.
INSTANTIATE_TEST_SUITE_P(
    Files, FileFailures,
    testing::Values(
        FileFailure{"MissingListing", std::nullopt, {"nothing.txt", "preview.wav"},
                    "tvcplay: nothing.txt: cannot open: No such file or directory\n"},
        FileFailure{"OutputDirectoryMissing", kThreePairs, {"tvcsound.txt", "preview.wav", "--svg", "missing/roll.svg"},
                    "tvcplay: missing/roll.svg: cannot create: No such file or directory\n"},
        // A write that fails halfway: the file size limit stops the WAV after a few kilobytes.
        FileFailure{"WriteFailsHalfway", listing({"300 data 3349,255,3431,255,-1,-1"}),
                    {"tvcsound.txt", "preview.wav", "--svg", "roll.svg"},
                    "tvcplay: preview.wav: cannot write: File too large\n", 16 * 1024, "posix"}),
    [](const auto& info) { return std::string(info.param.name); });

// A name holding XML's own characters, a control byte and a byte that is not UTF-8 still
// gives well-formed XML. Windows' names are UTF-16 and hold no control character.
TEST_F(CliTest, SvgOfAnyListingNameIsWellFormed) {
  const bool windows = tvctest::platform_of("TVCPLAY") == "win32";
  const std::string name = windows ? "tune & 'é'.txt" : "tune\x01\xE9 & '.txt";
  write(name, kThreePairs);
  EXPECT_EQ(tvcplay({name, "--svg", "roll.svg"}).exit_status, 0);
  // The count comes from a real XML parser, so 2 shows both that the file is well-formed and that
  // the bars are still there.
  EXPECT_EQ(svg_rects("roll.svg"), 2);
}

}  // namespace
