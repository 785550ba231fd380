// The tvcmelody command end to end: its reports, its errors, its exit status and the
// files it leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "little_endian.h"
#include "midi_write.h"
#include "support.h"

namespace tvcmelody::test {
namespace {

using tvc::midi::Bytes;
using tvc::midi::TrackWriter;

// Runs the program named by the TVCMELODY environment variable with the temporary directory as its
// working directory. That is why the tests pass bare names such as song.mid and then look for the
// results with dir.file().
ProgramRun tvcmelody(const TempDir& dir, const std::vector<std::string>& args) {
  return run_in(program_from_environment("TVCMELODY"), args, dir.path());
}

// Format 1, 480 ticks a quarter, 3/4: a tempo track, a melody with a chord, a note above
// the TVC's range and a held note, and drums with more notes than the melody.
Bytes song() {
  // The first argument of each TrackWriter call is the delta time from the event before it in the
  // same track, so positions are running sums. The expected bars, beats and times in the tests
  // below are worked out from these sums: changing one delta moves every later event of its track.
  TrackWriter tempo;
  // In the time signature event the 2 is a power of two, so 3, 2 means 3/4 and a bar is 3 * 480 =
  // 1440 ticks. The second tempo at tick 1440 therefore falls on bar 2 beat 1. Bar 1 lasts 1.5 s,
  // and each quarter after it 0.4 s.
  tempo.text(0, 0x03, "Tempo").tempo(0, 500000).meta(0, 0x58, {3, 2, 24, 8}).tempo(1440, 400000).end_of_track();
  TrackWriter melody;
  melody.text(0, 0x03, "Flute").program(0, 0, 73);
  melody.note_on(0, 0, 72, 90).note_off(480, 0, 72);
  // E5 is written before G5, which decides what --chord first keeps. The note-off with delta 0
  // ends both notes on the same tick.
  melody.note_on(0, 0, 76, 90).note_on(0, 0, 79, 90).note_off(480, 0, 76).note_off(0, 0, 79);  // beat 2: a chord
  // The range runs from key 31 to 107, so 110 (D8) is folded by an octave to 98 (D7).
  melody.note_on(0, 0, 110, 90).note_off(480, 0, 110);                                         // beat 3: above B7
  // Key 40 fits untransposed, where 110 does not; an octave down, 110 becomes 98 and fits, but 40
  // becomes 28 and falls below 31. So one of the two is folded either way.
  melody.note_on(0, 0, 40, 90).note_off(480, 0, 40);  // bar 2: so low that no octave fits all
  // D5 starts at tick 1920 (bar 2 beat 2) and B4 at 3840 (bar 3 beat 3). D5 would end at 4080, 4.5
  // quarters after its start, and is cut to 4, which is 1.6 s at the second tempo. B4 ends at
  // 4320, exactly three bars, so the song has bars 1 to 3.
  melody.note_on(0, 0, 74, 90).note_on(1920, 0, 71, 90).note_off(240, 0, 74).note_off(240, 0, 71);  // D5 held into B4
  melody.end_of_track();
  TrackWriter drums;
  drums.text(0, 0x03, "Kit");
  // A hit starts each 240 ticks: 40 sounding and 200 silent. The last starts at tick 2640, bar 2
  // beat 3.5, so bar 3 holds no drum note; the BarsWithoutANote case depends on that. Channel 9
  // here is channel 10 in the options and reports, which count from 1.
  for (int k = 0; k < 12; ++k) drums.note_on(k == 0 ? 0 : 200, 9, 42, 80).note_off(40, 9, 42);
  drums.end_of_track();
  return tvc::midi::smf(1, 480, {tempo, melody, drums});
}

TEST(Cli, ListShowsEveryTrackAndChannelAndTheTempoChanges) {
  TempDir dir;
  write_file(dir.file("song.mid"), song());
  const ProgramRun r = tvcmelody(dir, {"--list", "song.mid"});
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.err, "");
  // The whole report is compared, column spacing included. The tempo track has no notes but still
  // gets a row, with dashes for what it lacks, and the last line names the part a conversion
  // without options would take.
  EXPECT_EQ(r.out,
            "song.mid: format 1, 3 tracks, 480 ticks per quarter note\n"
            "\n"
            "track channel  notes  range              at once  drums  instrument                 score  why      "
            "                                name\n"
            "    1       -      0  -                        -  -      -                              -  -        "
            "                                Tempo\n"
            "    2       1      7  E2-D8 (40-110)           2  no     74 Flute                     1.7  mostly one "
            "note at a time                Flute\n"
            "    3      10     12  F#2-F#2 (42-42)          1  yes    -                              -  drums    "
            "                                Kit\n"
            "\n"
            "tempo changes:\n"
            "  bar 1 beat 1: 120.00 quarter notes a minute (500000 us a quarter)\n"
            "  bar 2 beat 1: 150.00 quarter notes a minute (400000 us a quarter)\n"
            "  bar 1 beat 1: time signature 3/4\n"
            "\n"
            "without --track and --channel: track 2, channel 1 (mostly one note at a time)\n");
  // tvcsound.txt is the file midi2tvc leaves its listing in; asking for a list must not produce
  // one.
  EXPECT_FALSE(file_exists(dir.file("tvcsound.txt")));
}

TEST(Cli, ConvertReportsEachChangeAtItsBarAndBeatThenTheSummary) {
  TempDir dir;
  write_file(dir.file("song.mid"), song());
  const ProgramRun r = tvcmelody(dir, {"song.mid", "melody.mid"});
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.err, "");
  // The counts follow from song(): 7 notes less the dropped E5 leave 6, and D5 split in two makes
  // 7 groups. The time is 3 quarters of 0.5 s and 6 of 0.4 s, 3.90 s. The change lines come in
  // song order, so the split of D5 at its start in bar 2 precedes its cut in bar 3.
  EXPECT_EQ(r.out,
            "melody: track 2 \"Flute\", channel 1, 7 notes (mostly one note at a time)\n"
            "bar 1 beat 2: chord E5 G5: kept G5, dropped E5\n"
            "bar 1 beat 3: D8 folded down an octave into the TVC's range: plays as D7\n"
            "bar 2 beat 2: D5 of 1.6 s split into 2 repeated notes: the TVC's longest note is 1.04 s\n"
            "bar 3 beat 3: D5 cut where the next note begins: 4 of 4.5 quarter notes kept\n"
            "notes in: 7\n"
            "notes out: 6 in 7 note groups (1 added by splitting 1 long note)\n"
            "rests: 0 after a note, 0 rest groups for the long ones\n"
            "changes: 1 chord notes dropped, 1 notes cut, 1 folded, 1 split, 0 rounded to DURATION 0, 0 notes of "
            "fast runs left out; 0 overlaps and 0 rests too short for the TVC left out\n"
            "transposition: 0 semitones (the octaves that put the most notes into the TVC's range)\n"
            "time: 0:03.90 in the source, 0:03.90 on the TVC\n"
            "listing: 281 characters, data lines 300 to 300, a program of 178 bytes in the TVC's memory\n"
            "wrote melody.mid\n");
  // The form midi2tvc reads: the tempo, then the first 0x90 starts the notes. The tempo
  // is 505924, not the 502400 of 5 ticks a unit: the file's groups are a fifth of a unit
  // shorter than the TVC's pairs, and the file's last note starts where the TVC's does.
  const std::string file = read_file(dir.file("melody.mid"));
  // An assertion that ends the test, because the checks below index and slice the file at fixed
  // offsets and would reach past the end of a shorter one.
  ASSERT_GT(file.size(), 30u);
  // Offset 22 is the first event: 14 bytes of header chunk and 8 of track chunk header come before
  // it. The last three bytes, 07 B8 44, are 505924 microseconds a quarter. The length 7 is given
  // because the string begins with a zero byte, which would otherwise end it at once.
  EXPECT_EQ(file.substr(22, 7), std::string("\x00\xFF\x51\x03\x07\xB8\x44", 7));
  EXPECT_EQ(file[29], '\0');  // the delta time of the notes
  // The tempo event fills bytes 22 to 28 and the delta time byte 29, so the first note-on must be
  // at 30. No 0x90 may occur earlier in the track, since the reader takes the first one as the
  // start of the notes.
  EXPECT_EQ(file.find('\x90', 22), 30u);
  EXPECT_EQ(file.substr(file.size() - 3), std::string("\xFF\x2F\x00", 3));
  // No partly written output may remain beside the finished melody.
  EXPECT_FALSE(file_exists(dir.file("melody.mid.part")));
}

TEST(Cli, SelectionAndChordOptions) {
  TempDir dir;
  write_file(dir.file("song.mid"), song());
  struct Row {
    std::vector<std::string> options;
    const char* first_lines;
  };
  // Each row gives the beginning of the expected report, so a row may stop in mid-line, as the
  // last one does. A part chosen by --track or --channel is reported without the reason in
  // brackets. The rows also cover the --name=value form and a track name matched without regard to
  // case. With --transpose -12, E2 (40) becomes 28 and is folded back up to 40, while D8 becomes
  // 98 and needs no folding.
  const Row rows[] = {
      {{"--chord", "low"},
       "melody: track 2 \"Flute\", channel 1, 7 notes (mostly one note at a time)\n"
       "bar 1 beat 2: chord E5 G5: kept E5, dropped G5\n"},
      {{"--chord=first", "--track", "flute"},
       "melody: track 2 \"Flute\", channel 1, 7 notes\n"
       "bar 1 beat 2: chord E5 G5: kept E5, dropped G5\n"},
      // Drum hits of 42 ms, then, at the faster tempo, of 33 ms: shorter than the TVC's shortest note.
      {{"--channel", "10"},
       "melody: track 3 \"Kit\", channel 10, 12 notes\n"
       "bar 2 beat 3.5: F#2 of 0.0333 s rounded to DURATION 0: the TVC's shortest note is 0.0402 s\n"},
      {{"--transpose", "-12", "--track", "2"},
       "melody: track 2 \"Flute\", channel 1, 7 notes\n"
       "bar 1 beat 2: chord E5 G5: kept G5, dropped E5\n"
       "bar 2 beat 1: E2, transposed to E1, folded up an octave into the TVC's "
       "range: plays as E2\n"
       "bar 2 beat 2: D5 of 1.6 s split"},
  };
  // The rows share one directory, so each run after the first replaces the melody.mid of the run
  // before.
  for (const Row& row : rows) {
    std::vector<std::string> args = row.options;
    args.insert(args.end(), {"song.mid", "melody.mid"});
    const ProgramRun r = tvcmelody(dir, args);
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, std::string(row.first_lines).size()), row.first_lines) << r.out;
  }
}

TEST(Cli, SpeedScalesTheTime) {
  TempDir dir;
  write_file(dir.file("song.mid"), song());
  const ProgramRun r = tvcmelody(dir, {"--speed", "50", "song.mid", "melody.mid"});
  EXPECT_EQ(r.exit_status, 0);
  // Half speed doubles the 3.90 s of the song to 7.80 s.
  EXPECT_NE(r.out.find("time: 0:07.80 in the source at 50%, 0:07.80 on the TVC\n"), std::string::npos) << r.out;
}

// One refused command line. In the cases below status 2 goes with arguments that are wrong in
// themselves, and status 1 with arguments that are well formed but fail on the files or the music.
struct Failure {
  const char* name;
  std::vector<std::string> args;
  int status;
  const char* err;       // the first line of standard error
  // True lifts the check that standard output is empty; it does not check what was printed there.
  bool reports = false;  // the reports come before a failure to write
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Failure.
// Failures are then shown with the case's name.
void PrintTo(const Failure& f, std::ostream* os) { *os << f.name; }

class CliRefuses : public testing::TestWithParam<Failure> {};

// Nothing is written, and a melody file from before stays as it was.
TEST_P(CliRefuses, WithItsStatusAndMessageAndNoFileChanged) {
  TempDir dir;
  const Bytes good = song();
  Bytes smpte = good;
  // Byte 12 is the high byte of the time division, after the 8 bytes of chunk name and length, 2
  // of format and 2 of track count. With its top bit set it means SMPTE time and holds the negated
  // frame rate: 0xE0 is -32.
  smpte[12] = 0xE0;  // SMPTE time of 32 frames a second
  write_file(dir.file("song.mid"), good);
  write_file(dir.file("smpte.mid"), smpte);
  // Forty bytes reach 18 bytes into the events of the tempo track and end inside its time
  // signature, so the melody and drum tracks are gone entirely.
  write_file(dir.file("cut.mid"), Bytes(good.begin(), good.begin() + 40));
  write_file(dir.file("melody.mid"), std::string("old melody"));
  const ProgramRun r = tvcmelody(dir, GetParam().args);
  EXPECT_EQ(r.exit_status, GetParam().status);
  if (!GetParam().reports) {
    EXPECT_EQ(r.out, "");
  }
  // Compares the first line with its newline. If there is no newline, npos + 1 wraps to 0 and the
  // left side is empty, so a message without a line end fails the comparison.
  EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), std::string(GetParam().err) + "\n") << r.err;
  EXPECT_EQ(read_file(dir.file("melody.mid")), "old melody");
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) files += entry.is_regular_file();
  // The four files written above and no others: this catches a leftover partial output as well as
  // a new file under any other name.
  EXPECT_EQ(files, 4u);
}

// The names become part of the test names, so they must be unique and made of letters and digits.
// In the Truncated case the expected line is a warning, because that comes before the error that
// ends the run. BarsNotNumbers checks that -3 after --bars is taken as its value, not as another
// option.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliRefuses,
    testing::Values(
        Failure{"SmpteFramesUnknown",
                {"smpte.mid", "melody.mid"},
                1,
                "tvcmelody: smpte.mid: byte 12 (0xC): expected SMPTE time of 24, 25, 29 (29.97) or 30 frames a "
                "second, found 0xE0"},
        // Read as far as it goes, with warnings; the tempo track it holds has no notes.
        Failure{"Truncated",
                {"cut.mid", "melody.mid"},
                1,
                "warning: byte 10 (0xA): the header gives 3 tracks, but the file holds 1: every track chunk it holds is "
                "read"},
        Failure{"BarsPastTheSong", {"--bars", "5-9", "song.mid", "melody.mid"}, 1, "tvcmelody: --bars 5-9: the song has 3 bars", true},
        Failure{"BarsWithoutANote",
                {"--bars", "3-3", "--channel", "10", "song.mid", "melody.mid"},
                1,
                "tvcmelody: the melody plays no note in bars 3 to 3",
                true},
        Failure{"BarsBackwards",
                {"--bars", "3-2", "song.mid", "melody.mid"},
                2,
                "tvcmelody: --bars takes FROM-TO, bar numbers from 1 with FROM not after TO, not \"3-2\""},
        Failure{"BarsFromZero",
                {"--bars=0-2", "song.mid", "melody.mid"},
                2,
                "tvcmelody: --bars takes FROM-TO, bar numbers from 1 with FROM not after TO, not \"0-2\""},
        Failure{"BarsOne",
                {"--bars", "2", "song.mid", "melody.mid"},
                2,
                "tvcmelody: --bars takes FROM-TO, bar numbers from 1 with FROM not after TO, not \"2\""},
        Failure{"BarsNotNumbers",
                {"--bars", "-3", "song.mid", "melody.mid"},
                2,
                "tvcmelody: --bars takes FROM-TO, bar numbers from 1 with FROM not after TO, not \"-3\""},
        Failure{"MissingInput", {"none.mid", "melody.mid"}, 1, "tvcmelody: none.mid: cannot open: No such file or directory"},
        Failure{"NoSuchTrack",
                {"--track", "9", "song.mid", "melody.mid"},
                1,
                "tvcmelody: there is no track 9: the file has tracks 1 to 3"},
        Failure{"DrumsOnly",
                {"--track", "Kit", "song.mid", "melody.mid"},
                1,
                "tvcmelody: there are no notes on track Kit outside channel 10 (drums); --channel 10 takes the drums"},
        Failure{
            "OutputDirectoryMissing", {"song.mid", "no/melody.mid"}, 1, "tvcmelody: no/melody.mid: cannot create: No such file or directory", true},
        Failure{"NoArguments", {}, 2, "tvcmelody: give the MIDI file to read and the melody file to write"},
        Failure{"ThreeFiles",
                {"song.mid", "melody.mid", "more.mid"},
                2,
                "tvcmelody: too many arguments: more.mid"},
        Failure{"UnknownOption", {"--loud", "song.mid", "melody.mid"}, 2, "tvcmelody: unknown option --loud"},
        Failure{"ChordRule",
                {"--chord", "top", "song.mid", "melody.mid"},
                2,
                "tvcmelody: --chord takes high, low or first, not \"top\""},
        Failure{"ChannelRange",
                {"--channel", "17", "song.mid", "melody.mid"},
                2,
                "tvcmelody: --channel takes a number from 1 to 16, not \"17\""},
        Failure{"TransposeNotANumber",
                {"--transpose", "up", "song.mid", "melody.mid"},
                2,
                "tvcmelody: --transpose takes a number from -127 to 127, not \"up\""},
        Failure{"SpeedZero",
                {"--speed", "0", "song.mid", "melody.mid"},
                2,
                "tvcmelody: --speed takes a number from 1 to 10000, not \"0\""},
        Failure{"OptionWithoutValue", {"song.mid", "melody.mid", "--track"}, 2, "tvcmelody: --track needs a value"}),
    [](const testing::TestParamInfo<Failure>& info) { return info.param.name; });

TEST(Cli, WarnsWhereTheListingWouldPassTheTvcsLimits) {
  TempDir dir;
  TrackWriter t;
  // Notes of 120 ticks without rests, 16 to a 4/4 bar: 21000 of them run into bar 1313. There is
  // no tempo event, so the default of 120 quarters a minute applies.
  for (int k = 0; k < 21000; ++k) t.note_on(0, 0, 60 + k % 12, 90).note_off(120, 0, 60 + k % 12);
  write_file(dir.file("long.mid"), tvc::midi::smf(0, 480, {t.end_of_track()}));
  const ProgramRun r = tvcmelody(dir, {"long.mid", "melody.mid"});
  // Passing the limits of the TVC is a warning and not a failure: the melody is still written, as
  // the check after the messages confirms.
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.err,
            "warning: the listing's data lines would run to 10800, past TVC BASIC's last line 9999: the TVC cannot "
            "load it whole\n"
            "warning: the program would take 152372 bytes, more than the 42216 that TVC BASIC runs on a TVC 64k\n"
            "warning: the melody fits up to bar 362: run again with --bars 1-362\n");
  EXPECT_TRUE(file_exists(dir.file("melody.mid")));
  // The bar named is the last that fits: with it the listing fits, with one bar more not.
  const ProgramRun fitting = tvcmelody(dir, {"--bars", "1-362", "long.mid", "melody.mid"});
  EXPECT_EQ(fitting.exit_status, 0);
  EXPECT_EQ(fitting.err, "");
  // 362 bars of 16 notes are 5792.
  EXPECT_NE(fitting.out.find("bars: 1 to 362, 5792 notes\n"), std::string::npos) << fitting.out;
  const ProgramRun over = tvcmelody(dir, {"--bars", "1-363", "long.mid", "melody.mid"});
  EXPECT_NE(over.err.find("more than the 42216 that TVC BASIC runs"), std::string::npos) << over.err;
  EXPECT_NE(over.err.find("warning: the melody fits up to bar 362: run again with --bars 1-362\n"), std::string::npos)
      << over.err;
  // A later section counts from its own first bar.
  const ProgramRun later = tvcmelody(dir, {"--bars", "400-1300", "long.mid", "melody.mid"});
  // Bars 400 to 761 are 362 bars, as many as fit from bar 1, because the notes are equally dense
  // throughout.
  EXPECT_NE(later.err.find("warning: the melody fits up to bar 761: run again with --bars 400-761\n"), std::string::npos)
      << later.err;
}

// midi2tvc lists only the first 65535 note groups: the forecast is of what it writes.
TEST(Cli, ForecastOfAMelodyOfMoreGroupsThanMidi2tvcLists) {
  TempDir dir;
  TrackWriter t;
  // Each note lasts 0.125 s, well under the longest the TVC plays, so none is split and 66000
  // notes give 66000 groups, 465 more than the 65535 that are listed.
  for (int k = 0; k < 66000; ++k) t.note_on(0, 0, 60 + k % 2, 90).note_off(120, 0, 60 + k % 2);
  write_file(dir.file("long.mid"), tvc::midi::smf(0, 480, {t.end_of_track()}));
  const ProgramRun r = tvcmelody(dir, {"long.mid", "melody.mid"});
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_NE(r.err.find("warning: 66000 note groups, more than midi2tvc lists: it writes the first 65535, and the "
                       "listing above is theirs\n"),
            std::string::npos)
      << r.err;
  // The real midi2tvc converts the melody just written, so the forecast is compared with an actual
  // listing and not with fixed numbers.
  run_ok(program_from_environment("MIDI2TVC"), {"melody.mid"}, dir.path());
  const std::string listing = read_file(dir.file("tvcsound.txt"));
  // The search starts at size - 3 to step over the line end that closes the listing, which begins
  // at size - 2. It finds the line end before the last line, and + 2 moves to that line's first
  // character. In "1 A\r\n2 B\r\n", of 10 characters, it starts at 7, finds 3 and gives 5.
  const std::size_t last_line = listing.rfind("\r\n", listing.size() - 3) + 2;
  const std::string number = listing.substr(last_line, listing.find(' ', last_line) - last_line);
  // The comma after the number keeps a longer number with the same first digits from matching.
  EXPECT_NE(r.out.find("listing: " + std::to_string(listing.size()) + " characters, data lines 300 to " + number + ","),
            std::string::npos)
      << r.out;
}

// A damaged file's last note without its note-off, held to an end of track days away:
// the melody is too long for any listing, and --bars takes the part that plays.
TEST(Cli, MelodyHeldPastWhatAnyListingHoldsPointsToBars) {
  TempDir dir;
  TrackWriter t;
  t.note_on(0, 0, 60, 90).note_off(96, 0, 60).note_on(0, 0, 62, 90);
  // 0x0FFFFFFF is the largest delta time a MIDI file can hold. At 96 ticks a quarter and 120
  // quarters a minute, 192 ticks a second, it is about 1398101 s, or 388 hours.
  write_file(dir.file("hung.mid"), tvc::midi::smf(0, 96, {t.end_of_track(0x0FFFFFFF)}));
  const ProgramRun whole = tvcmelody(dir, {"hung.mid", "melody.mid"});
  EXPECT_EQ(whole.exit_status, 1);
  EXPECT_EQ(whole.err,
            "warning: 1 note has no note-off; ended with the track\n"
            "tvcmelody: the melody lasts 388 hours on the TVC: more than midi2tvc's 65535 note groups can hold; "
            "take a part of it with --bars\n");
  EXPECT_FALSE(std::filesystem::exists(dir.file("melody.mid")));
  // Bar 1 is 384 ticks, so it holds both notes: the first from 0 to 96, and the hung one from 96,
  // ended with the section.
  const ProgramRun part = tvcmelody(dir, {"--bars", "1-1", "hung.mid", "melody.mid"});
  EXPECT_EQ(part.exit_status, 0) << part.err;
  EXPECT_NE(part.out.find("bars: 1 to 1, 2 notes\n"), std::string::npos) << part.out;
}

TEST(Cli, BarsTakeASectionCountedAsTheChangeLogCountsThem) {
  TempDir dir;
  write_file(dir.file("song.mid"), song());
  const ProgramRun r = tvcmelody(dir, {"--bars", "2-2", "song.mid", "melody.mid"});
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.err, "");
  // Bar 2 holds E2 and the D5 held into bar 3: cut at the section's end.
  EXPECT_EQ(r.out.substr(0, r.out.find("notes in:")),
            "melody: track 2 \"Flute\", channel 1, 7 notes (mostly one note at a time)\n"
            "bars: 2 to 2, 2 notes\n");
  // D5 keeps 960 ticks, 0.8 s, which is under the longest note of 1.04 s, so it is not split here
  // as it is in the whole song.
  EXPECT_NE(r.out.find("notes out: 2 in 2 note groups"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("time: 0:01.20 in the source, 0:01.19 on the TVC\n"), std::string::npos) << r.out;
  // Bar 3 begins with the D5 that starts in bar 2: left out, and the silence counted from bar 3.
  const ProgramRun last_bar = tvcmelody(dir, {"--bars", "3-3", "song.mid", "melody.mid"});
  EXPECT_NE(last_bar.out.find("bars: 3 to 3, 1 note\n"), std::string::npos) << last_bar.out;
  // B4 starts at tick 3840, 960 ticks after bar 3 begins at 2880: two quarters of 0.4 s.
  EXPECT_NE(last_bar.out.find("; the 0:00.80 before the first note left out\n"), std::string::npos) << last_bar.out;
  const ProgramRun to_the_end = tvcmelody(dir, {"--bars", "2-9", "song.mid", "melody.mid"});
  EXPECT_EQ(to_the_end.exit_status, 0);
  // A range that starts inside the song and ends past it is shortened with a warning; one that
  // starts past the end, such as 5-9, is refused in the cases above.
  EXPECT_EQ(to_the_end.err, "warning: --bars 2-9: the song ends in bar 3; taken to its end\n");
  EXPECT_NE(to_the_end.out.find("bars: 2 to 3, 3 notes\n"), std::string::npos) << to_the_end.out;
  // B4 is inside this section, so D5 is cut by a following note and the cut is reported, unlike in
  // bars 2 to 2.
  EXPECT_NE(to_the_end.out.find("bar 3 beat 3: D5 cut where the next note begins"), std::string::npos)
      << to_the_end.out;
}

// A damaged file gives the same melody as the whole one, and a warning for the damage.
TEST(Cli, DamagedAndWrappedFilesConvertWithTheirWarnings) {
  TempDir dir;
  const Bytes good = song();
  write_file(dir.file("song.mid"), good);
  const ProgramRun whole = tvcmelody(dir, {"song.mid", "melody.mid"});
  // The undamaged run supplies the report and the melody that the loop compares with, so the test
  // stops here if it failed.
  ASSERT_EQ(whole.exit_status, 0);
  const std::string whole_melody = read_file(dir.file("melody.mid"));
  Bytes rmid{'R', 'I', 'F', 'F'};
  // A RIFF length counts what follows it: 4 bytes each for "RMID", "data" and the inner length,
  // then the file. The MIDI file itself thus begins at byte 20, the position the warning gives.
  tvc::put_le32(rmid, static_cast<std::uint32_t>(good.size() + 12));  // "RMID", "data", its length, the file
  rmid.insert(rmid.end(), {'R', 'M', 'I', 'D', 'd', 'a', 't', 'a'});
  tvc::put_le32(rmid, static_cast<std::uint32_t>(good.size()));
  rmid.insert(rmid.end(), good.begin(), good.end());
  Bytes padded = good;
  // song() is 271 bytes long, so the padding begins at byte 271, as the warning says.
  padded.insert(padded.end(), 200, 0x1A);
  Bytes counted_low = good;
  // Byte 11 is the low byte of the track count, lowered from 3 to 2 while all three track chunks
  // remain.
  counted_low[11] = 2;
  const struct {
    const char* name;
    Bytes file;
    const char* err;
  } cases[] = {
      {"rmid.mid", rmid, "warning: byte 20 (0x14): a RIFF \"RMID\" file: the MIDI file in its \"data\" chunk is read\n"},
      {"padded.mid", padded,
       "warning: byte 271 (0x10F): 200 bytes after the last chunk, not a chunk: left out\n"},
      {"low.mid", counted_low,
       "warning: byte 10 (0xA): the header gives 2 tracks, but the file holds 3: every track chunk it holds is read\n"},
  };
  for (const auto& c : cases) {
    write_file(dir.file(c.name), c.file);
    const ProgramRun r = tvcmelody(dir, {c.name, "melody.mid"});
    EXPECT_EQ(r.exit_status, 0) << c.name;
    EXPECT_EQ(r.err, c.err) << c.name;
    // The warnings go to standard error alone, so the report must equal that of the undamaged file
    // to the letter.
    EXPECT_EQ(r.out, whole.out) << c.name;
    EXPECT_EQ(read_file(dir.file("melody.mid")), whole_melody) << c.name;
    const ProgramRun listed = tvcmelody(dir, {"--list", c.name});
    EXPECT_EQ(listed.exit_status, 0) << c.name;
    EXPECT_EQ(listed.err, c.err) << c.name;
  }
}

// SMPTE time: 25 frames of 40 ticks, 1000 ticks a second whatever the tempo events say.
TEST(Cli, SmpteFileConvertsAtItsTime) {
  TempDir dir;
  TrackWriter smpte, quarters;
  // A tempo unlike that of the quarter-note file: if it were applied to the SMPTE ticks, the two
  // melodies would differ.
  smpte.tempo(0, 1000000);
  quarters.tempo(0, 500000);
  for (int k = 0; k < 8; ++k) {
    // At 1000 ticks a second 250 ticks are 0.25 s; at 480 ticks a quarter and 0.5 s a quarter, so
    // are the 240 of the other file. Both end after 7 * 0.5 + 0.25 = 3.75 s.
    smpte.note_on(k == 0 ? 0 : 250, 0, 60 + k, 90).note_off(250, 0, 60 + k);          // a quarter second, then rest
    quarters.note_on(k == 0 ? 0 : 240, 0, 60 + k, 90).note_off(240, 0, 60 + k);  // the same at 120 a minute
  }
  smpte.tempo(0, 250000);  // no effect on the time
  // The high byte 0xE7 is -25, for 25 frames a second, and the low byte 0x28 is 40 ticks a frame.
  write_file(dir.file("smpte.mid"), tvc::midi::smf(0, 0xE728, {smpte.end_of_track()}));
  write_file(dir.file("quarters.mid"), tvc::midi::smf(0, 480, {quarters.end_of_track()}));
  const ProgramRun b = tvcmelody(dir, {"quarters.mid", "melody.mid"});
  // Read before the next run, which writes to the same melody.mid.
  const std::string b_melody = read_file(dir.file("melody.mid"));
  const ProgramRun a = tvcmelody(dir, {"smpte.mid", "melody.mid"});
  EXPECT_EQ(a.exit_status, 0) << a.err;
  EXPECT_EQ(a.err, "");
  EXPECT_NE(a.out.find("time: 0:03.75 in the source, 0:03.74 on the TVC\n"), std::string::npos) << a.out;
  EXPECT_EQ(read_file(dir.file("melody.mid")), b_melody);
  EXPECT_EQ(a.out, b.out);
  const ProgramRun listed = tvcmelody(dir, {"--list", "smpte.mid"});
  // rfind with position 0 can match only at the start, so a result of 0 means the output begins
  // with this line.
  EXPECT_EQ(listed.out.rfind("smpte.mid: format 0, 1 track, SMPTE time of 1000 ticks a second (bars counted at 1000 "
                             "ticks a quarter note)\n",
                             0),
            0u)
      << listed.out;
}

TEST(Cli, HelpPrintsTheUsage) {
  TempDir dir;
  const ProgramRun r = tvcmelody(dir, {"--help"});
  // --help succeeds without any file names, whereas no arguments at all end with status 2.
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.out.rfind("usage: tvcmelody [options] song.mid [melody.mid]\n", 0), 0u) << r.out;
}

}  // namespace
}  // namespace tvcmelody::test
