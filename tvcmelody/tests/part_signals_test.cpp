// The signals the choice of the melody weighs: songs written here where the tune meets
// a second line (one that fills its rests, a wide instrumental line above it, a descant
// over it), the names and lyrics that outweigh the music, and the rows --features writes
// for a small file, worked out by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "midi_write.h"
#include "part_model.h"
#include "parts.h"
#include "role.h"
#include "smf.h"
#include "support.h"

namespace tvcmelody::test {
namespace {

using tvc::midi::TrackWriter;

constexpr std::uint32_t kEighth = 240;  // at 480 ticks a quarter note
constexpr std::uint32_t kBar = 8 * kEighth;

struct N {
  std::uint32_t start, length;  // ticks
  int key;
};

using Line = std::vector<N>;

// A track of one channel's notes, with its name and its program when it has them.
TrackWriter track_of(int channel, const Line& notes, const std::string& name = "", int program = -1) {
  std::vector<std::tuple<std::uint32_t, int, int>> events;  // tick, 0 off / 1 on, key: offs first
  for (const N& n : notes) {
    events.push_back({n.start, 1, n.key});
    events.push_back({n.start + n.length, 0, n.key});
  }
  std::sort(events.begin(), events.end());
  TrackWriter t;
  if (!name.empty()) t.text(0, 0x03, name);
  if (program >= 0) t.program(0, channel, program);
  std::uint32_t now = 0;
  for (const auto& [tick, on, key] : events) {
    if (on)
      t.note_on(tick - now, channel, key, 90);
    else
      t.note_off(tick - now, channel, key);
    now = tick;
  }
  return t.end_of_track();
}

// A phrase of four bars as a tune sings it: steps and repeated notes within a fifth,
// quarter notes, a dotted one at the end, and a breath of a beat before the next.
void add_phrase(Line& line, std::uint32_t bar, int shift = 0) {
  const int keys[] = {64, 64, 65, 67, 67, 65, 64, 62, 60, 60, 62, 64};
  for (int i = 0; i < 12; ++i) line.push_back({bar * kBar + i * 2 * kEighth, 2 * kEighth, keys[i] + shift});
  line.push_back({(bar + 3) * kBar, 3 * kEighth, 64 + shift});
  line.push_back({(bar + 3) * kBar + 3 * kEighth, kEighth, 62 + shift});
  line.push_back({(bar + 3) * kBar + 4 * kEighth, 2 * kEighth, 62 + shift});
}

// Block chords on the half notes and a bass on the quarters, for every bar.
void add_accompaniment(std::vector<TrackWriter>& tracks, std::uint32_t bars, int first_channel) {
  Line chords, bass;
  for (std::uint32_t b = 0; b < bars; ++b) {
    for (std::uint32_t half = 0; half < 2; ++half)
      for (int key : {48, 52, 55}) chords.push_back({b * kBar + half * 4 * kEighth, 4 * kEighth, key + (b % 2 ? 5 : 0)});
    for (std::uint32_t q = 0; q < 4; ++q) bass.push_back({b * kBar + q * 2 * kEighth, 2 * kEighth, q % 2 ? 43 : 36});
  }
  tracks.push_back(track_of(first_channel, chords));
  tracks.push_back(track_of(first_channel + 1, bass));
}

Bytes song_of(std::vector<TrackWriter> parts) {
  parts.insert(parts.begin(), TrackWriter().tempo(0, 500000).end_of_track());
  return tvc::midi::smf(1, 480, parts);
}

// An intro, an interlude and an ending on a high line of eighths, runs up and down; between
// them the tune, whose breaths that line fills, and in the second half of each verse it
// plays a counter-line above the tune: it plays in as many bars as the tune, and more notes.
Bytes counter_line_fills_the_rests(const std::string& counter_name) {
  Line tune, counter;
  auto run = [&](std::uint32_t bar) {
    const int up[] = {72, 74, 76, 77, 79, 81, 83, 84}, down[] = {88, 86, 84, 83, 81, 79, 77, 76};
    for (int i = 0; i < 8; ++i) counter.push_back({bar * kBar + i * kEighth, kEighth, bar % 2 ? down[i] : up[i]});
  };
  for (std::uint32_t bar : {0u, 1u, 2u, 3u, 20u, 21u, 22u, 23u, 40u, 41u, 42u, 43u}) run(bar);
  for (std::uint32_t verse : {4u, 24u}) {
    for (std::uint32_t phrase = 0; phrase < 4; ++phrase) {
      const std::uint32_t bar = verse + 4 * phrase;
      add_phrase(tune, bar, phrase % 2 ? 2 : 0);
      for (std::uint32_t b = 0; phrase >= 2 && b < 3; ++b)
        for (int q = 0; q < 4; ++q)
          counter.push_back({(bar + b) * kBar + static_cast<std::uint32_t>(q) * 2 * kEighth, 2 * kEighth, 79 - q});
      for (int i = 0; i < 2; ++i) counter.push_back({(bar + 3) * kBar + (6 + i) * kEighth, kEighth, 84 - 3 * i});
    }
  }
  std::vector<TrackWriter> tracks{track_of(0, counter, counter_name), track_of(1, tune)};
  add_accompaniment(tracks, 44, 2);
  return song_of(tracks);
}

// A line of eighths over two octaves above the tune, leaps and steps, all through the
// song; `copies` times each note of the tune, as a track with a pasted copy of itself holds.
Bytes wide_line_above_a_narrow_tune(int copies = 1) {
  Line once, tune, line;
  for (std::uint32_t bar = 0; bar < 24; bar += 4) add_phrase(once, bar, bar % 8 ? 2 : 0);
  for (const N& n : once) tune.insert(tune.end(), static_cast<std::size_t>(copies), n);
  const int up[] = {72, 76, 79, 84, 88, 91, 96, 93}, down[] = {91, 88, 86, 84, 79, 76, 72, 74};
  for (std::uint32_t bar = 0; bar < 24; ++bar)
    for (std::uint32_t i = 0; i < 8; ++i)
      line.push_back({bar * kBar + i * kEighth, kEighth, (bar % 2 ? down[i] : up[i]) + (bar % 4 < 2 ? 0 : 2)});
  std::vector<TrackWriter> tracks{track_of(0, line), track_of(1, tune)};
  add_accompaniment(tracks, 24, 2);
  return song_of(tracks);
}

// A hymn in four voices, the tune on top over an alto and a tenor that sing its rhythm
// on the chords' notes, and a descant of half notes high above it.
struct Hymn {
  Line descant, soprano, alto, tenor, bass;
};

Hymn hymn() {
  Hymn h;
  for (std::uint32_t bar = 0; bar < 16; bar += 4) add_phrase(h.soprano, bar);
  for (const N& n : h.soprano) {
    const bool other = n.start / (4 * kEighth) % 2;
    h.alto.push_back({n.start, n.length, other ? 59 : 60});
    h.tenor.push_back({n.start, n.length, other ? 55 : 52});
  }
  for (std::uint32_t bar = 0; bar < 16; ++bar) {
    for (std::uint32_t half = 0; half < 2; ++half) {
      const std::uint32_t at = bar * kBar + half * 4 * kEighth;
      const bool other = (bar + half) % 2;
      h.bass.push_back({at, 4 * kEighth, other ? 43 : 48});
      h.descant.push_back({at, 4 * kEighth, (bar + half) % 3 ? 76 : 79});
    }
  }
  return h;
}

Bytes tune_under_a_descant() {
  const Hymn h = hymn();
  return song_of({track_of(0, h.descant), track_of(1, h.soprano), track_of(2, h.alto), track_of(3, h.tenor),
                  track_of(4, h.bass)});
}

// The hymn's alto sings the tune's phrase a fifth under it, an eighth late, and the
// words are sung on its notes: a words track of lyric events, as karaoke files have.
Bytes alto_with_the_words() {
  Hymn h = hymn();
  Line alto;
  for (const N& n : h.soprano) alto.push_back({n.start + kEighth, n.length, n.key - 7});
  TrackWriter words;
  words.text(0, 0x03, "Words");
  std::uint32_t now = 0;
  for (const N& n : alto) {
    words.text(n.start - now, 0x05, "la ");
    now = n.start;
  }
  return song_of({words.end_of_track(), track_of(0, h.soprano), track_of(1, alto), track_of(2, h.tenor),
                  track_of(3, h.bass)});
}

// The tune doubled an octave up all through the song, as a glockenspiel or a line marked
// 8va doubles it: the tune is the one a voice sings.
Bytes tune_doubled_an_octave_up() {
  Line tune, doubled;
  for (std::uint32_t bar = 0; bar < 24; bar += 4) add_phrase(tune, bar, bar % 8 ? 2 : 0);
  for (const N& n : tune) doubled.push_back({n.start, n.length, n.key + 12});
  std::vector<TrackWriter> tracks{track_of(0, doubled), track_of(1, tune)};
  add_accompaniment(tracks, 24, 2);
  return song_of(tracks);
}

struct Case {
  const char* name;
  std::function<Bytes()> song;
  int track;           // the tune's, counted from 1
  const char* reason;  // a part of what the choice says
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class SecondLines : public testing::TestWithParam<Case> {};

// Each part's score and reason, one a line, to show what a failed choice weighed.
std::string table_of(const std::vector<Part>& parts, const std::vector<Role>& roles) {
  std::string table;
  for (std::size_t k = 0; k < parts.size(); ++k)
    table += "\n  track " + std::to_string(parts[k].track + 1) + ": " + std::to_string(roles[k].score) + " " +
             roles[k].reason;
  return table;
}

TEST_P(SecondLines, LeaveTheTune) {
  const Case& c = GetParam();
  const Smf smf = parse_smf(c.song());
  const std::vector<Part> parts = collect_parts(smf);
  const std::vector<Role> roles = part_roles(smf, parts);
  const Choice choice = choose_melody(smf, parts, roles, {});
  const std::string table = table_of(parts, roles);
  EXPECT_EQ(choice.part->track + 1, c.track) << table;
  EXPECT_NE(choice.role.reason.find(c.reason), std::string::npos) << table;
  EXPECT_EQ(choice.runner_up, nullptr) << table;
}

INSTANTIATE_TEST_SUITE_P(
    Songs, SecondLines,
    testing::Values(Case{"CounterLineFillsTheRests", [] { return counter_line_fills_the_rests(""); }, 3, "one note"},
                    Case{"WideLineAboveANarrowTune", [] { return wide_line_above_a_narrow_tune(); }, 3, "one note"},
                    Case{"WideLineAboveATuneWrittenTwice", [] { return wide_line_above_a_narrow_tune(2); }, 3,
                         "one note at a time"},
                    Case{"TuneUnderAHighDescant", tune_under_a_descant, 3, "one note"},
                    // Names and lyrics outweigh what the music says.
                    Case{"CounterLineNamedMelody", [] { return counter_line_fills_the_rests("Melody"); }, 2,
                         "named Melody"},
                    Case{"WordsOnTheAlto", alto_with_the_words, 4, "follows the lyrics"}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

// The two lines are the same tune: the copy's reason says what it does.
TEST(SecondLine, DoublingTheTuneAnOctaveUpLeavesIt) {
  const Smf smf = parse_smf(tune_doubled_an_octave_up());
  const std::vector<Part> parts = collect_parts(smf);
  const std::vector<Role> roles = part_roles(smf, parts);
  const Choice choice = choose_melody(smf, parts, roles, {});
  ASSERT_EQ(choice.part->track + 1, 3) << table_of(parts, roles);
  ASSERT_EQ(parts[0].track + 1, 2);
  EXPECT_LT(roles[0].score, choice.role.score);
  EXPECT_NE(roles[0].reason.find("doubles another line an octave up"), std::string::npos) << roles[0].reason;
}

ProgramRun tvcmelody(const TempDir& dir, const std::vector<std::string>& args) {
  return run_in(program_from_environment("TVCMELODY"), args, dir.path());
}

std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> out(1);
  for (char ch : line) {
    if (ch == ',')
      out.emplace_back();
    else
      out.back().push_back(ch);
  }
  return out;
}

// The tune on a pad's track, then written again on a flute's, its onsets a few ticks
// off as played in again: the same notes, so the first track is taken and the copy says
// whose notes it plays. A copy with one note more under the tune is a part of its own.
TEST(SecondLine, ACopyOnAnotherTrackWeighsAsTheFirst) {
  for (const bool chord_in_the_copy : {false, true}) {
    Line tune, copy;
    for (std::uint32_t bar = 0; bar < 16; bar += 4) add_phrase(tune, bar, bar % 8 ? 2 : 0);
    for (std::size_t i = 0; i < tune.size(); ++i)
      copy.push_back({tune[i].start + (i % 3 == 0 ? 7u : 0u), tune[i].length, tune[i].key});
    if (chord_in_the_copy) copy.push_back({tune[5].start, tune[5].length, tune[5].key - 4});
    std::vector<TrackWriter> tracks{track_of(0, tune, "", 88), track_of(1, copy, "", 73)};  // Pad 1, Flute
    add_accompaniment(tracks, 16, 2);
    const Smf smf = parse_smf(song_of(tracks));
    const std::vector<Part> parts = collect_parts(smf);
    const std::vector<Role> roles = part_roles(smf, parts);
    ASSERT_EQ(parts[1].track + 1, 3);
    const bool copied = roles[1].reason.find("the same notes as track 2") != std::string::npos;
    EXPECT_EQ(copied, !chord_in_the_copy) << table_of(parts, roles);
    if (!chord_in_the_copy) {
      EXPECT_EQ(roles[1].score, roles[0].score) << table_of(parts, roles);
      EXPECT_EQ(choose_melody(smf, parts, roles, {}).part->track + 1, 2) << table_of(parts, roles);
    }
  }
}

// One signal's column of the rows --features writes, a value a part in their order.
std::vector<double> signal_column(const Smf& smf, const std::string& signal) {
  std::ostringstream out;
  print_part_signals(smf, collect_parts(smf), out);
  std::istringstream rows(out.str());
  std::string line;
  std::getline(rows, line);
  const std::vector<std::string> header = fields(line);
  const auto column = static_cast<std::size_t>(std::find(header.begin(), header.end(), signal) - header.begin());
  std::vector<double> values;
  while (column < header.size() && std::getline(rows, line)) values.push_back(std::stod(fields(line)[column]));
  return values;
}

// The tune and its copy an octave up play in the second half of the song only, under two
// lines of whole notes and over chords and a bass that play all through: the copy is
// found whether or not the tune is among the strongest lines at a first look.
TEST(SecondLine, ADoublingIsFoundBesideLinesThatPlayThrough) {
  Line tune, doubled, low_line, high_line;
  for (std::uint32_t bar = 16; bar < 32; bar += 4) add_phrase(tune, bar, bar % 8 ? 2 : 0);
  for (const N& n : tune) doubled.push_back({n.start, n.length, n.key + 12});
  for (std::uint32_t bar = 0; bar < 32; ++bar) {
    low_line.push_back({bar * kBar, kBar, 67 + static_cast<int>(bar % 3)});
    high_line.push_back({bar * kBar, kBar, 84 + static_cast<int>(bar % 2)});
  }
  std::vector<TrackWriter> tracks{track_of(0, doubled), track_of(1, tune), track_of(2, low_line),
                                  track_of(3, high_line)};
  add_accompaniment(tracks, 32, 4);
  const Smf smf = parse_smf(song_of(tracks));
  const std::vector<double> octave_above = signal_column(smf, "octave_above");
  ASSERT_GE(octave_above.size(), 2u);
  EXPECT_GT(octave_above[0], 0.9);  // the copy, track 2, in half of the song
  EXPECT_EQ(octave_above[1], 0.0);  // the tune, track 3
}

// Under the tune a figuration of eighths meets each of its notes an octave down, with a
// note of its own between: it plays on the tune's chords, it does not double the tune.
TEST(SecondLine, AFigurationThatMeetsTheTuneIsNoDoubling) {
  Line tune, figure;
  for (std::uint32_t bar = 0; bar < 16; bar += 4) add_phrase(tune, bar, bar % 8 ? 2 : 0);
  for (const N& n : tune)
    for (std::uint32_t t = n.start; t < n.start + n.length; t += kEighth)
      figure.push_back({t, kEighth, t == n.start ? n.key - 12 : n.key - 17});
  std::vector<TrackWriter> tracks{track_of(0, tune), track_of(1, figure)};
  add_accompaniment(tracks, 16, 2);
  const Smf smf = parse_smf(song_of(tracks));
  const std::vector<double> octave_above = signal_column(smf, "octave_above");
  ASSERT_GE(octave_above.size(), 1u);
  EXPECT_EQ(octave_above[0], 0.0);  // the tune, track 2
}

// Four bars of 4/4 at 480 ticks a quarter: a tune of quarter notes with a breath of a
// beat in bar 2, bar 3 as bar 1, a half note and a quarter in bar 4; under it a bass
// named "Bass" of half notes, C3 G2 in every bar.
TEST(Features, RowsOfASmallSongAsWorkedOutByHand) {
  Line tune, bass;
  const int keys[] = {72, 74, 76, 76, 77, -1, 74, 72, 72, 74, 76, 76};
  for (std::uint32_t i = 0; i < 12; ++i)
    if (keys[i] > 0) tune.push_back({i * 2 * kEighth, 2 * kEighth, keys[i]});
  tune.push_back({3 * kBar, 4 * kEighth, 79});
  tune.push_back({3 * kBar + 4 * kEighth, 2 * kEighth, 77});
  for (std::uint32_t half = 0; half < 8; ++half) bass.push_back({half * 4 * kEighth, 4 * kEighth, half % 2 ? 43 : 48});
  TempDir dir;
  write_file(dir.file("song.mid"), song_of({track_of(0, tune), track_of(1, bass, "Bass")}));
  const ProgramRun r = tvcmelody(dir, {"--features", "song.mid"});
  ASSERT_EQ(r.exit_status, 0) << r.err;
  // The song's bars: 4 and the one its last note-off begins, so each part plays in 4 of 5.
  // The tune: 13 onsets, presence 1 * 13/16 = 0.8125, which every signal but the program
  // is multiplied by; 7 of its 9 moves are steps; 3 of its 12 successive pairs repeat a
  // key; 10 of the 12 times between onsets are quarters; its range is E5 less C5, 5 keys
  // (under an octave: 0); one breath in 4 bars: 1 - |log2(3/4)| / 2 = 0.792481; bar 3
  // repeats bar 1, 1 of 4 bars; it sounds 6720 of the 7680 ticks the two lines fill,
  // always over the bass, and over a bass note begun with it at 6 of its onsets (at 2
  // more the bass begins an octave under it, a doubling): 6/13, counted 8/13 as the
  // bass has 8 onsets to its 13. The bass: presence 1 * 8/16; notes of 2 quarters, long 1/3;
  // two pitches; 45.5 is 0.95 of the way from G3 down to A2; all 7 moves leaps, but
  // its line counts 1 - 0.95; bars 2-4 as bar 1; its notes at 2400 and 7200 (their
  // middles) fall where the tune rests, the other 6 under the tune, and of these only
  // the last but one, in bar 4, begins with the tune's note: in step with it, 1 of 8,
  // counted 8/13. Neither doubles the other: the tune lies an octave over the bass for
  // far less than half its notes.
  const char* expected[] = {
      "track,channel,drums,fixed,presence,single,highest,steps,coverage,onsets,long_notes,busy,few_pitches,"
      "bass_register,riff,program,wide_range,leaps,repeated_notes,breaths,returns,rhythm_variety,sings_through,"
      "fills_rests,under_in_step,over_in_step,octave_above",
      "2,1,0,0.000000,0.812500,0.812500,0.812500,0.631944,0.650000,0.812500,0.000000,0.000000,0.000000,0.000000,"
      "0.203125,0.000000,0.000000,0.000000,0.203125,0.643891,0.000000,0.135417,0.710938,0.000000,0.000000,0.230769,0.000000",
      "3,2,0,-6.000000,0.500000,0.500000,0.000000,0.000000,0.400000,0.307692,0.166667,0.000000,0.500000,0.475000,"
      "0.375000,0.000000,0.000000,0.025000,0.000000,0.000000,0.000000,0.000000,0.500000,0.125000,0.038462,0.000000,0.000000",
  };
  std::vector<std::string> lines;
  for (std::size_t from = 0, to; (to = r.out.find('\n', from)) != std::string::npos; from = to + 1)
    lines.push_back(r.out.substr(from, to - from));
  ASSERT_EQ(lines.size(), 3u) << r.out;
  for (std::size_t row = 0; row < 3; ++row) {
    std::vector<std::string> got = fields(lines[row]);
    const std::string score = got.back();
    got.pop_back();
    std::string without_score;
    for (std::size_t i = 0; i < got.size(); ++i) without_score += (i ? "," : "") + got[i];
    EXPECT_EQ(without_score, expected[row]);
    if (row == 0) {
      EXPECT_EQ(score, "score");
      continue;
    }
    // The score is the names' and lyrics' plus the model's weights of the signals.
    double sum = std::stod(got[3]);
    for (std::size_t i = 0; i < kSignalCount; ++i) sum += kModelWeights[i] * std::stod(got[4 + i]);
    EXPECT_NEAR(std::stod(score), sum, 1e-4) << lines[row];
  }
}

TEST(Features, TakeOneFileAndNotTheList) {
  struct Row {
    std::vector<std::string> args;
    const char* error;
  };
  const Row rows[] = {
      {{"--features"}, "tvcmelody: --features takes one file\n"},
      {{"--features", "a.mid", "b.mid"}, "tvcmelody: --features takes one file\n"},
      {{"--features", "--list", "a.mid"}, "tvcmelody: give --list or --features, not both\n"},
  };
  TempDir dir;
  for (const Row& row : rows) {
    const ProgramRun r = tvcmelody(dir, row.args);
    EXPECT_EQ(r.exit_status, 2) << row.error;
    EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), row.error);
  }
}

TEST(Features, HeadsItsColumnsWithTheModelsSignals) {
  TempDir dir;
  write_file(dir.file("song.mid"), song_of({track_of(0, {{0, 480, 60}})}));
  const ProgramRun r = tvcmelody(dir, {"--features", "song.mid"});
  std::string heading = "track,channel,drums,fixed";
  for (std::string_view name : kModelSignals) heading += "," + std::string(name);
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), heading + ",score");
}

}  // namespace
}  // namespace tvcmelody::test
