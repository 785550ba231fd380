// A careless user's accidents with tvcmelody, tvcplay and tvccas, one table for every
// platform: several songs or listings dropped at once (or given by a glob), a second
// argument that names a file of another kind, standard output as the output and a
// closed report pipe, the WAV and the SVG under one name by another spelling, a very
// long output name, listings in other encodings and empty option values. Every row
// checks the exit status, the messages, that every input is unchanged, which files the
// directory holds afterwards, and that each output of several inputs is the file a run
// of that input alone writes. The programs come from the environment (NAME_PROGRAM).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "fixture.h"
#include "listing.h"
#include "midi_write.h"
#include "run_program.h"

namespace {

using tvctest::TempDir;

// Two songs of two parts each, a tune over chords, unlike enough to give two melodies.
std::string song(int shift) {
  tvc::midi::TrackWriter tune, chords;
  tune.text(0, 0x03, "Melody").tempo(0, 500000);
  chords.text(0, 0x03, "Piano");
  for (int note : {64, 63, 64, 63, 64, 59, 62, 60, 57}) tune.note_on(0, 0, note + shift, 90).note_off(240, 0, note + shift);
  for (int k = 0; k < 3; ++k)
    chords.note_on(0, 1, 45, 70).note_on(0, 1, 52, 70).note_off(720, 1, 45).note_off(0, 1, 52);
  const tvc::midi::Bytes bytes = tvc::midi::smf(1, 480, {tune.end_of_track(), chords.end_of_track()});
  return std::string(bytes.begin(), bytes.end());
}

std::string melody() {
  const tvc::midi::Bytes bytes = tvc::midi::melody_file({{60, 96, 0}, {62, 96, 24}}, 96, 500000);
  return std::string(bytes.begin(), bytes.end());
}

std::string listing(int shift) {
  return tvc::listing_text({{64 + shift, 24, 0}, {63, 24, 0}, {64, 48, 10}, {59 + shift, 24, 0}, {60, 96, 0}});
}

std::string utf16(const std::string& ascii) {
  std::string wide = "\xFF\xFE";
  for (char c : ascii) wide += std::string{c, '\0'};
  return wide;
}

const std::string kLongName = std::string(246, 'n') + ".cas";  // 250 bytes

struct Row {
  const char* name;
  const char* program;                         // its name in capitals, as the environment names it
  std::map<std::string, std::string> files;    // made before the run
  std::vector<std::string> args;
  int status = 0;
  std::vector<std::string> made;               // the files the run adds
  std::vector<std::string> replaced;           // the files there before that it writes anew
  std::map<std::string, std::string> singly;   // an output, and the input a run of its own makes it from
  std::vector<std::string> out_has;            // in this order on standard output
  std::string err;                             // standard error, whole; "*" at its end: its start only
  std::map<std::string, std::string> links;    // a symbolic link, and what it names (POSIX only)
  tvctest::Stdout out = tvctest::Stdout::Capture;
  std::string stdout_holds;                    // the output of `singly` that standard output holds
  const char* only_on = nullptr;
  friend void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }
};

void make_files(const Row& r, const TempDir& dir) {
  for (const auto& [name, bytes] : r.files) tvctest::write_file(dir.file(name), bytes);
  for (const auto& [link, target] : r.links) std::filesystem::create_symlink(target, dir.file(link));
}

tvctest::RunResult run(tvctest::RunOptions program, const std::vector<std::string>& args, const TempDir& dir,
                       tvctest::Stdout out = tvctest::Stdout::Capture) {
  program.args = args;
  program.directory = dir.path();
  program.input = "";
  program.out = out;
  return tvctest::run_program(program);
}

void expect_err(const std::string& err, const std::string& want) {
  if (!want.empty() && want.back() == '*')
    EXPECT_EQ(err.substr(0, want.size() - 1), want.substr(0, want.size() - 1));
  else
    EXPECT_EQ(err, want);
}

class Accident : public testing::TestWithParam<Row> {};

TEST_P(Accident, LeavesEveryInputAndWritesEveryOutputRight) {
  const Row& r = GetParam();
  const std::string platform = tvctest::platform_of(r.program);
  if (r.only_on != nullptr && platform != r.only_on) GTEST_SKIP() << "only on " << r.only_on;
  if (!r.links.empty() && platform != "posix") GTEST_SKIP() << "links are made on POSIX";
  const tvctest::RunOptions program = tvctest::program_from_environment(r.program);
  const TempDir dir;
  make_files(r, dir);
  const tvctest::RunResult result = run(program, r.args, dir, r.out);

  EXPECT_EQ(result.exit_status, r.status) << result.err;
  expect_err(result.err, r.err);
  std::size_t at = 0;
  for (const std::string& part : r.out_has) {
    const std::size_t found = result.out.find(part, at);
    EXPECT_NE(found, std::string::npos) << "\"" << part << "\" in\n" << result.out;
    if (found != std::string::npos) at = found + part.size();
  }
  for (const auto& [name, bytes] : r.files) {
    if (std::find(r.replaced.begin(), r.replaced.end(), name) == r.replaced.end()) {
      EXPECT_TRUE(tvctest::read_file(dir.file(name)) == bytes) << name << " changed";
    }
  }
  std::vector<std::string> expected = r.made;
  for (const auto& [name, bytes] : r.files) expected.push_back(name);
  for (const auto& [link, target] : r.links) expected.push_back(link);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(tvctest::names_in(dir.path()), expected);

  for (const auto& [output, input] : r.singly) {
    const TempDir alone;
    tvctest::write_file(alone.file(input), r.files.at(input));
    ASSERT_EQ(run(program, {input}, alone).exit_status, 0) << input;
    const std::string mine = output == r.stdout_holds ? result.out : tvctest::read_file(dir.file(output));
    EXPECT_TRUE(mine == tvctest::read_file(alone.file(output))) << output;  // too long to print
  }
}

INSTANTIATE_TEST_SUITE_P(
    Companions, Accident,
    testing::Values(
        // Two songs dropped onto tvcmelody: each gets its melody, neither is replaced.
        Row{.name = "TvcmelodyTwoSongs", .program = "TVCMELODY", .files = {{"A.mid", song(0)}, {"B.mid", song(2)}},
            .args = {"A.mid", "B.mid"}, .made = {"A.melody.mid", "B.melody.mid"},
            .singly = {{"A.melody.mid", "A.mid"}, {"B.melody.mid", "B.mid"}},
            .out_has = {"A.mid:\n", "wrote A.melody.mid\n\nB.mid:\n", "wrote B.melody.mid\n"}},
        Row{.name = "TvcmelodyThreeSongs", .program = "TVCMELODY",
            .files = {{"A.mid", song(0)}, {"B.mid", song(2)}, {"C.mid", song(4)}}, .args = {"A.mid", "B.mid", "C.mid"},
            .made = {"A.melody.mid", "B.melody.mid", "C.melody.mid"},
            .singly = {{"A.melody.mid", "A.mid"}, {"B.melody.mid", "B.mid"}, {"C.melody.mid", "C.mid"}},
            .out_has = {"wrote A.melody.mid\n", "wrote B.melody.mid\n", "wrote C.melody.mid\n"}},
        // tvcmelody *.mid where an earlier run's melody lies among the songs: it is left,
        // then written anew from its song.
        Row{.name = "TvcmelodyGlobWithAMelody", .program = "TVCMELODY",
            .files = {{"A.melody.mid", melody()}, {"A.mid", song(0)}, {"B.mid", song(2)}},
            .args = {"A.melody.mid", "A.mid", "B.mid"}, .made = {"B.melody.mid"}, .replaced = {"A.melody.mid"},
            .singly = {{"A.melody.mid", "A.mid"}, {"B.melody.mid", "B.mid"}},
            .out_has = {"wrote A.melody.mid\n", "wrote B.melody.mid\n",
                        "\nA.melody.mid: left as it is: it is a melody file, which tvcmelody writes\n"}},
        // One song of several that is none: the others are converted, the run fails.
        Row{.name = "TvcmelodyOneOfThreeFails", .program = "TVCMELODY",
            .files = {{"A.mid", song(0)}, {"bad.mid", "MThd"}, {"B.mid", song(2)}}, .args = {"A.mid", "bad.mid", "B.mid"},
            .status = 1, .made = {"A.melody.mid", "B.melody.mid"},
            .out_has = {"wrote A.melody.mid\n\nbad.mid:\n\nB.mid:\n", "wrote B.melody.mid\n"}, .err = "tvcmelody: bad.mid: *"},
        Row{.name = "TvcplayTwoListings", .program = "TVCPLAY", .files = {{"x.txt", listing(0)}, {"y.txt", listing(2)}},
            .args = {"x.txt", "y.txt"}, .made = {"x.svg", "x.wav", "y.svg", "y.wav"},
            .singly = {{"x.wav", "x.txt"}, {"x.svg", "x.txt"}, {"y.wav", "y.txt"}, {"y.svg", "y.txt"}},
            .out_has = {"x.txt:\n", "Wrote x.wav\nWrote x.svg\n\ny.txt:\n", "Wrote y.svg\n"}},
        Row{.name = "TvccasTwoListings", .program = "TVCCAS", .files = {{"x.txt", listing(0)}, {"y.txt", listing(2)}},
            .args = {"x.txt", "y.txt"}, .made = {"x.cas", "y.cas"},
            .singly = {{"x.cas", "x.txt"}, {"y.cas", "y.txt"}}, .out_has = {"Wrote x.cas", "Wrote y.cas"}},
        // A second argument that is neither an input nor of the output's kind stays.
        Row{.name = "TvcmelodyOverAListing", .program = "TVCMELODY", .files = {{"A.mid", song(0)}, {"x.txt", listing(0)}},
            .args = {"A.mid", "x.txt"}, .status = 1,
            .err = "tvcmelody: x.txt: cannot write: it is a TVC listing, not a melody file\n"},
        Row{.name = "TvcplayOverASong", .program = "TVCPLAY", .files = {{"x.txt", listing(0)}, {"A.mid", song(0)}},
            .args = {"x.txt", "A.mid"}, .status = 1, .err = "tvcplay: A.mid: cannot write: it is a MIDI song, not a WAV file\n"},
        Row{.name = "TvccasOverAWav", .program = "TVCCAS", .files = {{"x.txt", listing(0)}, {"x.cas", std::string("RIFF\4\0\0\0WAVE", 12)}},
            .args = {"x.txt", "x.cas"}, .status = 1, .err = "tvccas: x.cas: cannot write: it is a WAV file, not a .cas file\n"},
        // Standard output as the output: it holds the melody alone, the report goes to
        // standard error.
        Row{.name = "TvcmelodyToStandardOutput", .program = "TVCMELODY", .files = {{"A.mid", song(0)}},
            .args = {"A.mid", "/dev/stdout"}, .singly = {{"A.melody.mid", "A.mid"}}, .err = "melody: track 1*",
            .stdout_holds = "A.melody.mid", .only_on = "posix"},
        // A report pipe closed before the run: the outputs are whole, the run fails.
        Row{.name = "TvcplayClosedReportPipe", .program = "TVCPLAY", .files = {{"x.txt", listing(0)}}, .args = {"x.txt"},
            .status = 1, .made = {"x.svg", "x.wav"}, .singly = {{"x.wav", "x.txt"}},
            .err = "tvcplay: standard output: cannot write: *", .out = tvctest::Stdout::ClosedPipe},
        // The WAV and the SVG one file by another spelling: refused before anything is written.
        Row{.name = "TvcplayWavAndSvgByCase", .program = "TVCPLAY", .files = {{"x.txt", listing(0)}},
            .args = {"x.txt", "out.wav", "--svg", "OUT.WAV"}, .status = 2,
            .err = "tvcplay: the WAV file \"out.wav\" and the SVG file \"OUT.WAV\" are one file\n*", .only_on = "win32"},
        Row{.name = "TvcplayWavAndSvgByADot", .program = "TVCPLAY", .files = {{"x.txt", listing(0)}},
            .args = {"x.txt", "out.wav", "--svg", "out.wav."}, .status = 2,
            .err = "tvcplay: the WAV file \"out.wav\" and the SVG file \"out.wav.\" are one file\n*", .only_on = "win32"},
        Row{.name = "TvcplayWavAndSvgByABlank", .program = "TVCPLAY", .files = {{"x.txt", listing(0)}},
            .args = {"x.txt", "out.wav", "--svg", "out.wav "}, .status = 2,
            .err = "tvcplay: the WAV file \"out.wav\" and the SVG file \"out.wav \" are one file\n*", .only_on = "win32"},
        Row{.name = "TvcplayWavAndSvgByADanglingLink", .program = "TVCPLAY", .files = {{"x.txt", listing(0)}},
            .args = {"x.txt", "out.wav", "--svg", "roll.svg"}, .status = 2,
            .err = "tvcplay: the WAV file \"out.wav\" and the SVG file \"roll.svg\" are one file\n*",
            .links = {{"roll.svg", "out.wav"}}},
        // A name of 250 bytes, which the file system allows; its temporary's is cut short.
        Row{.name = "TvccasLongOutputName", .program = "TVCCAS", .files = {{"x.txt", listing(0)}}, .args = {"x.txt", kLongName},
            .made = {kLongName}, .out_has = {"Wrote " + kLongName + ": a BASIC program of "}},
        Row{.name = "TvccasTooLongOutputName", .program = "TVCCAS", .files = {{"x.txt", listing(0)}},
            .args = {"x.txt", "n" + kLongName + std::string(5, 'n') + ".cas"}, .status = 1,
            .err = "tvccas: n" + kLongName + std::string(5, 'n') + ".cas: cannot write: File name too long\n"},
        // A listing an editor saved in another encoding is named as such.
        Row{.name = "TvcplayUtf16Listing", .program = "TVCPLAY", .files = {{"x.txt", utf16(listing(0))}}, .args = {"x.txt"},
            .status = 1,
            .err = "tvcplay: x.txt: line 1: the listing is saved as UTF-16 text: TVC BASIC reads plain ASCII, save it as that\n"},
        Row{.name = "TvccasUtf8ListingWithAMark", .program = "TVCCAS", .files = {{"x.txt", "\xEF\xBB\xBF" + listing(0)}},
            .args = {"x.txt"}, .status = 1,
            .err = "tvccas: x.txt: line 1: the listing is saved as UTF-8 with a byte-order mark: save it as plain ASCII, "
                   "without one\n"},
        // Two listings dropped with one of them a UTF-16 file: the other is converted.
        Row{.name = "TvccasTwoListingsOneUtf16", .program = "TVCCAS",
            .files = {{"x.txt", utf16(listing(0))}, {"y.txt", listing(2)}}, .args = {"x.txt", "y.txt"}, .status = 1,
            .made = {"y.cas"}, .singly = {{"y.cas", "y.txt"}}, .err = "tvccas: x.txt: line 1: the listing is saved as UTF-16*"},
        Row{.name = "TvcmelodyEmptyTrack", .program = "TVCMELODY", .files = {{"A.mid", song(0)}},
            .args = {"--track", "", "A.mid"}, .status = 2, .err = "tvcmelody: --track needs a value, not an empty one\n*"},
        Row{.name = "TvcplayEmptySvg", .program = "TVCPLAY", .files = {{"x.txt", listing(0)}}, .args = {"x.txt", "--svg="},
            .status = 2, .err = "tvcplay: --svg needs a file name, not an empty one\n*"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
