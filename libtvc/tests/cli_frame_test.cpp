// The companions' shared command-line frame, on a small program of its own: how it reads
// options, how it answers --help and --version, and the one exit status for each end.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <sstream>
#include <stdexcept>

#include "cli.h"
#include "full_stream.h"

namespace {

using tvc::cli::Arguments;

// The toy callback stands in for a companion's own code: run_program hands it the arguments, and
// it prints one line built from them to the same stream the frame watches. Because both streams
// are in memory, every row can compare status, output and messages as whole strings. One table
// runs it on ordinary streams, a second on a stream that runs out of room, and two plain tests
// check the stream's buffer and the naming of outputs.
constexpr const char* kUsage = "usage: toy [--flag] [--value N] FILE...\n";
constexpr tvc::cli::Program kToy{"toy", kUsage};

// Reports what it read as one line; the files "missing" and "huge" fail as a file that
// cannot be opened and a want of memory do.
void toy(Arguments& args, std::ostream& out) {
  // Words gather here, each with a blank before it, and go out only after the last argument. A
  // failure halfway, as with "a" then "missing", therefore leaves the output empty.
  std::string seen;
  while (args.next()) {
    if (!args.is_option()) {
      if (args.current() == "missing") throw std::runtime_error("missing: cannot open: No such file or directory");
      if (args.current() == "huge") throw std::bad_alloc();
      seen += " file " + args.current();
    } else if (args.current() == "--flag") {
      seen += " flag";
    } else if (args.current() == "--value") {
      // The text given here ends up in the frame's message: a missing value reads "--value needs a
      // number".
      seen += " value " + args.value("a number");
    } else {
      args.reject();
    }
  }
  // This also guards the substr(1) below, which throws std::out_of_range on an empty string.
  if (seen.empty()) throw tvc::cli::UsageError("give a file");
  // Drops the leading blank: " file a file b" becomes "file a file b".
  out << seen.substr(1) << "\n";
}

struct Row {
  const char* name;
  std::vector<std::string> args;
  int status;
  std::string out;
  std::string err;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name instead of its raw
// bytes.
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

// A usage error is the message, a blank line and the usage text, which brings its own newline at
// the end.
std::string usage_error(const std::string& message) { return "toy: " + message + "\n\n" + kUsage; }

class Frame : public testing::TestWithParam<Row> {};

TEST_P(Frame, AnswersWithItsStatusOutputAndMessage) {
  std::ostringstream out, err;
  const int status = tvc::cli::run_program(kToy, GetParam().args, out, err, [&](Arguments& a) { toy(a, out); });
  EXPECT_EQ(status, GetParam().status);
  EXPECT_EQ(out.str(), GetParam().out);
  EXPECT_EQ(err.str(), GetParam().err);
}

// Arguments are read from left to right and the first one that settles the run wins: --help before
// --bogus prints the usage with status 0, while --bogus before --help is an error with status 2.
INSTANTIATE_TEST_SUITE_P(
    Rows, Frame,
    testing::Values(
        Row{"Files", {"a", "b"}, 0, "file a file b\n", ""},
        Row{"OptionsAmongFiles", {"a", "--flag", "--value", "7", "b"}, 0, "file a flag value 7 file b\n", ""},
        Row{"ValueAfterEquals", {"--value=7", "a"}, 0, "value 7 file a\n", ""},
        Row{"EmptyValueAfterEquals", {"--value=", "a"}, 2, "", usage_error("--value needs a number, not an empty one")},
        Row{"EmptyValue", {"--value", "", "a"}, 2, "", usage_error("--value needs a number, not an empty one")},
        Row{"ValueThatLooksLikeAnOption", {"--value", "-3", "a"}, 0, "value -3 file a\n", ""},
        Row{"DashAloneIsAFile", {"-"}, 0, "file -\n", ""},
        Row{"DoubleDashEndsTheOptions",
            {"--flag", "--", "--flag", "-h", "--version", "--"},
            0,
            "flag file --flag file -h file --version file --\n",
            ""},
        Row{"Help", {"--help"}, 0, kUsage, ""},
        Row{"ShortHelp", {"-h"}, 0, kUsage, ""},
        Row{"HelpWinsOverLaterArguments", {"a", "--help", "--bogus"}, 0, kUsage, ""},
        Row{"Version", {"--version"}, 0, "toy " PROJECT_VERSION_TEXT "\n", ""},
        Row{"NoArguments", {}, 2, "", usage_error("give a file")},
        Row{"UnknownOption", {"--bogus", "a"}, 2, "", usage_error("unknown option --bogus")},
        Row{"UnknownShortOption", {"a", "-x"}, 2, "", usage_error("unknown option -x")},
        Row{"UnknownOptionBeforeHelp", {"--bogus", "--help"}, 2, "", usage_error("unknown option --bogus")},
        Row{"ValueMissing", {"a", "--value"}, 2, "", usage_error("--value needs a number")},
        Row{"ValueForAFlag", {"--flag=yes", "a"}, 2, "", usage_error("--flag takes no value")},
        Row{"ValueForAFlagAtTheEnd", {"a", "--flag=yes"}, 2, "", usage_error("--flag takes no value")},
        Row{"ValueForHelp", {"--help=all"}, 2, "", usage_error("--help takes no value")},
        Row{"FileThatFails", {"a", "missing"}, 1, "", "toy: missing: cannot open: No such file or directory\n"},
        Row{"WantOfMemory", {"huge"}, 1, "", "toy: not enough memory to finish\n"}),
    [](const testing::TestParamInfo<Row>& info) { return info.param.name; });

struct FullRow {
  const char* name;
  std::vector<std::string> args;
  std::size_t room;  // what the device holds before writes fail
  std::string err;
  // Whether the stream must have gone bad; false for a run that fails before it prints anything.
  bool report_lost = true;
};

void PrintTo(const FullRow& row, std::ostream* os) { *os << row.name; }

class FrameOnAFullDevice : public testing::TestWithParam<FullRow> {};

// The report is part of the work: a report lost on the way out fails the run, whether the
// write itself failed or only the last flush.
TEST_P(FrameOnAFullDevice, FailsWithTheSystemsReason) {
  tvctest::FullStream out(GetParam().room);
  std::ostringstream err;
  // Clears what an earlier test may have left, so that a stale code cannot pass for the reason.
  errno = 0;
  // ENOENT is set after toy has printed, yet the rows expect the text of ENOSPC. The reason for a
  // failed write thus has to be the one from that write, not errno as it stands once the callback
  // returns.
  const int status = tvc::cli::run_program(kToy, GetParam().args, out, err, [&](Arguments& a) {
    toy(a, out);
    errno = ENOENT;  // what a later look for a file leaves behind
  });
  EXPECT_EQ(status, 1);
  EXPECT_EQ(err.str(), GetParam().err);
  EXPECT_EQ(out.bad(), GetParam().report_lost);
}

// The wording of ENOSPC is asked of the C library, as it differs between platforms.
const std::string kNoSpace = "toy: standard output: cannot write: " + std::string(std::strerror(ENOSPC)) + "\n";

INSTANTIATE_TEST_SUITE_P(
    Rows, FrameOnAFullDevice,
    testing::Values(FullRow{"LastFlushOfTheReport", {"a"}, 4096, kNoSpace},
                    FullRow{"WriteOfTheReport", {"a"}, 0, kNoSpace},
                    FullRow{"Help", {"--help"}, 4096, kNoSpace},
                    FullRow{"Version", {"--version"}, 0, kNoSpace},
                    FullRow{"AfterAFailure", {"a", "missing"}, 4096,
                            "toy: missing: cannot open: No such file or directory\n", false}),
    [](const testing::TestParamInfo<FullRow>& info) { return info.param.name; });

TEST(FrameStreams, GivesTheStreamItsOwnBufferBack) {
  std::ostringstream out, err;
  // The pointer is compared after the run: a stream left on another buffer would lose the later
  // write, or use a buffer that no longer exists.
  std::streambuf* own = out.rdbuf();
  EXPECT_EQ(tvc::cli::run_program(kToy, {"a"}, out, err, [&](Arguments& a) { toy(a, out); }), 0);
  EXPECT_EQ(out.rdbuf(), own);
  out << "more\n";
  EXPECT_EQ(out.str(), "file a\nmore\n");
}

struct Beside {
  const char* input;
  const char* extension;
  const char* output;
};

TEST(FrameBeside, PutsTheOutputBesideTheInput) {
  // Only the last extension of the last path component is replaced: "a.b.txt" gives "a.b.svg", the
  // dot in the directory "tvc.v2" stays, and the leading dot of ".hidden" starts a name, not an
  // extension. Bytes outside ASCII pass through unchanged.
  const Beside rows[] = {
      {"song.mid", ".melody.mid", "song.melody.mid"},
      {"dir/Song.MID", ".melody.mid", "dir/Song.melody.mid"},
      {"/home/u/tvc.v2/tvcsound.txt", ".cas", "/home/u/tvc.v2/tvcsound.cas"},
      {"tvcsound", ".wav", "tvcsound.wav"},
      {"a.b.txt", ".svg", "a.b.svg"},
      {".hidden", ".cas", ".hidden.cas"},
      {"F\xc3\xbcr Elise.mid", ".melody.mid", "F\xc3\xbcr Elise.melody.mid"},
      {"\xe6\xad\x8c/\xe6\xad\x8c.txt", ".cas", "\xe6\xad\x8c/\xe6\xad\x8c.cas"},
  };
  for (const Beside& row : rows) EXPECT_EQ(tvc::cli::beside(row.input, row.extension), row.output) << row.input;
}

}  // namespace
