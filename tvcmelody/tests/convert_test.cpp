// From notes to DATA pairs: the part chosen, one voice, the range, the timing.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "fit.h"
#include "melody.h"
#include "midi_write.h"
#include "parts.h"
#include "smf.h"
#include "timeline.h"
#include "tvc_model.h"

namespace tvcmelody {
namespace {

using tvc::midi::TrackWriter;

constexpr int kDiv = 480;
const TempoMap k120(kDiv, {});  // 120 quarter notes a minute: 1 s is 960 ticks

std::vector<Note> notes_of(std::initializer_list<std::tuple<int, int, int>> start_end_key) {
  std::vector<Note> notes;
  for (auto [start, end, key] : start_end_key)
    notes.push_back({static_cast<std::uint64_t>(start), static_cast<std::uint64_t>(end), key, notes.size()});
  return notes;
}

std::string tones_text(const std::vector<Tone>& tones) {
  std::string s;
  for (const Tone& t : tones)
    s += (s.empty() ? "" : " ") + note_name(t.key) + "@" + std::to_string(t.start) + "-" + std::to_string(t.end);
  return s;
}

struct VoiceCase {
  const char* name;
  std::vector<Note> notes;
  ChordRule rule;
  const char* tones;
  int dropped;
  int cut;
  int reports;  // one for each chord, one for each cut
};

void PrintTo(const VoiceCase& c, std::ostream* os) { *os << c.name; }

class OneVoice : public testing::TestWithParam<VoiceCase> {};

TEST_P(OneVoice, KeepsOneNoteAtATime) {
  std::vector<Change> changes;
  const Voice v = one_voice(GetParam().notes, GetParam().rule, kDiv, k120, changes);
  EXPECT_EQ(tones_text(v.tones), GetParam().tones);
  EXPECT_EQ(v.chord_notes_dropped, GetParam().dropped);
  EXPECT_EQ(v.notes_cut, GetParam().cut);
  EXPECT_EQ(changes.size(), static_cast<std::size_t>(GetParam().reports));
}

// C4 E4 G4 sound together; onsets 10 ticks apart, as abc2midi rolls a chord, are one chord.
const std::vector<Note> kChord = notes_of({{0, 480, 60}, {0, 480, 64}, {0, 480, 67}});
const std::vector<Note> kRolled = notes_of({{0, 470, 64}, {10, 470, 67}, {20, 470, 60}});
// A guitar's six strings strummed 10 ticks apart: 50 ticks, within a 32nd note (60).
const std::vector<Note> kStrummed =
    notes_of({{0, 470, 40}, {10, 470, 45}, {20, 470, 50}, {30, 470, 55}, {40, 470, 59}, {50, 470, 64}});
// A run of onsets a 128th note (15 ticks) apart: chords of a 32nd note at most.
const std::vector<Note> kRunOf128ths =
    notes_of({{0, 15, 60}, {15, 30, 61}, {30, 45, 62}, {45, 60, 63}, {60, 75, 64}, {75, 90, 65},
              {90, 105, 66}, {105, 120, 67}, {120, 135, 68}, {135, 150, 69}, {150, 165, 70}, {165, 180, 71}});

INSTANTIATE_TEST_SUITE_P(
    Rules, OneVoice,
    testing::Values(VoiceCase{"HighKeepsTheTop", kChord, ChordRule::high, "G4@0-480", 2, 0, 1},
                    VoiceCase{"LowKeepsTheBottom", kChord, ChordRule::low, "C4@0-480", 2, 0, 1},
                    VoiceCase{"FirstKeepsTheFirstWritten", notes_of({{0, 480, 67}, {0, 480, 60}}), ChordRule::first,
                              "G4@0-480", 1, 0, 1},
                    VoiceCase{"RolledChordStartsAtItsFirstOnset", kRolled, ChordRule::high, "G4@0-470", 2, 0, 1},
                    VoiceCase{"RolledChordFirst", kRolled, ChordRule::first, "E4@0-470", 2, 0, 1},
                    VoiceCase{"StrumOfSixStringsIsOneChord", kStrummed, ChordRule::high, "E4@0-470", 5, 0, 1},
                    VoiceCase{"RunOf128thsIsNotOneChord", kRunOf128ths, ChordRule::high,
                              "E4@0-75 A4@75-150 B4@150-180", 9, 0, 3},
                    VoiceCase{"HeldNoteCutByTheNext", notes_of({{0, 960, 60}, {480, 960, 62}}), ChordRule::high,
                              "C4@0-480 D4@480-960", 0, 1, 1},
                    // 4 ticks at 120 quarters a minute are about 4 ms: shorter than a TVC unit.
                    VoiceCase{"LegatoOverlapTrimmedSilently", notes_of({{0, 484, 60}, {480, 960, 62}}), ChordRule::high,
                              "C4@0-480 D4@480-960", 0, 0, 0},
                    VoiceCase{"OnsetsApartAreNotAChord", notes_of({{0, 480, 72}, {40, 480, 60}}), ChordRule::high,
                              "C5@0-40 C4@40-480", 0, 1, 1},
                    // A piano's both hands in one part: the left hand's arpeggio under the
                    // right hand's held C5 leaves the melody note whole.
                    VoiceCase{"NotesUnderAHeldTopNoteLeftOut",
                              notes_of({{0, 960, 72}, {0, 240, 48}, {240, 480, 55}, {480, 720, 64}, {720, 960, 55}}),
                              ChordRule::high, "C5@0-960", 4, 0, 4},
                    VoiceCase{"HeldBassKeptByTheLowRule", notes_of({{0, 960, 48}, {240, 480, 67}}), ChordRule::low,
                              "C3@0-960", 1, 0, 1},
                    // A line stepping down while the note before still rings: the lower note
                    // outlasts it, so it is the melody's next note.
                    VoiceCase{"LowerNoteThatOutlastsIsKept", notes_of({{0, 960, 76}, {480, 1440, 74}}), ChordRule::high,
                              "E5@0-480 D5@480-1440", 0, 1, 1},
                    // A high note whose note-off was lost holds nothing under it.
                    VoiceCase{"NoteHeldForBarsHoldsNothing", notes_of({{0, 9600, 84}, {480, 960, 74}, {960, 1440, 76}}),
                              ChordRule::high, "C6@0-480 D5@480-960 E5@960-1440", 0, 1, 1},
                    VoiceCase{"ChordTwiceInARow",
                              notes_of({{0, 240, 60}, {0, 240, 55}, {240, 480, 59}, {240, 480, 62}}), ChordRule::low,
                              "G3@0-240 B3@240-480", 2, 0, 2}),
    [](const testing::TestParamInfo<VoiceCase>& info) { return info.param.name; });

// A note written twice or three times at once, as a pasted copy of a track leaves it, is
// said to be one note, not a chord.
TEST(OneVoiceOfACopy, SaysTheNoteWasWrittenTwice) {
  struct Row {
    std::vector<Note> notes;
    const char* change;
    int chord_notes, copies;  // dropped
    const char* summary;
  };
  const Row rows[] = {
      {notes_of({{0, 480, 79}, {0, 480, 79}}), "G5 written twice at once: played once", 0, 1,
       "0 chord notes dropped, 1 notes written twice played once"},
      {notes_of({{0, 480, 79}, {0, 480, 79}, {5, 480, 79}}), "G5 written 3 times at once: played once", 0, 2,
       "0 chord notes dropped, 2 notes written twice played once"},
      {notes_of({{0, 480, 79}, {0, 480, 67}, {0, 480, 79}}), "chord G5 G4 G5: kept G5, dropped G4 G5", 2, 0,
       "2 chord notes dropped"},
  };
  for (const Row& row : rows) {
    std::vector<Change> changes;
    const Voice v = one_voice(row.notes, ChordRule::high, kDiv, k120, changes);
    EXPECT_EQ(tones_text(v.tones), "G5@0-480");
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].text, row.change);
    EXPECT_EQ(v.chord_notes_dropped, row.chord_notes);
    EXPECT_EQ(v.copies_dropped, row.copies);
    EXPECT_EQ(dropped_notes_text(v), row.summary);
  }
}

// However many onsets follow a 128th note apart, each chord's lie within a 32nd note
// of its first.
TEST(OneVoiceOfARun, ChordsDoNotChainThroughIt) {
  std::vector<Note> notes;
  for (std::uint64_t k = 0; k < 3200; ++k) notes.push_back({k * 15, k * 15 + 15, 60 + static_cast<int>(k % 12), k});
  std::vector<Change> changes;
  const Voice v = one_voice(notes, ChordRule::high, kDiv, k120, changes);
  ASSERT_EQ(v.tones.size(), 640u);
  for (std::size_t t = 0; t < v.tones.size(); ++t) EXPECT_EQ(v.tones[t].start, t * 75) << "tone " << t;
  EXPECT_EQ(v.chord_notes_dropped, 3200 - 640);
}

std::vector<Tone> tones_of(std::initializer_list<int> keys) {
  std::vector<Tone> tones;
  for (int k : keys) tones.push_back({tones.size() * 480, tones.size() * 480 + 480, k, k});
  return tones;
}

TEST(Range, TheOctavesThatFitTheMostNotes) {
  EXPECT_EQ(best_octave_shift(tones_of({60, 72, 84})), 0);
  EXPECT_EQ(best_octave_shift(tones_of({100, 105, 110, 115})), -12);
  EXPECT_EQ(best_octave_shift(tones_of({10, 12, 20, 50})), 24);  // +12 fits two, +24 all four
  EXPECT_EQ(best_octave_shift(tones_of({25, 110})), -12);        // one fits either way: down first
}

TEST(Range, NotesStillOutsideAreFoldedByOctaves) {
  std::vector<Tone> tones = tones_of({20, 60, 120, 31, 107});
  std::vector<Change> changes;
  EXPECT_EQ(fit_range(tones, 0, changes), 2);
  EXPECT_EQ(tones_text(tones), "G#1@0-480 C4@480-960 C7@960-1440 G1@1440-1920 B7@1920-2400");
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].text, "G#0 folded up an octave into the TVC's range: plays as G#1");
  EXPECT_EQ(changes[1].text, "C9 folded down 2 octaves into the TVC's range: plays as C7");
  std::vector<Tone> moved = tones_of({60, 100});
  EXPECT_EQ(fit_range(moved, 12, changes), 1);
  EXPECT_EQ(tones_text(moved), "C5@0-480 E7@480-960");
}

// The pairs of a fit as midi2tvc lists them, and their times on the TVC.
struct Played {
  std::vector<double> note_starts;  // units from the start, one per note group with a pitch, as the TVC begins it
  int total = 0;
};

Played play(const Fit& fit) {
  struct Pair {
    int duration;
    bool note;
  };
  std::vector<Pair> pairs;
  for (const tvc::midi::MelodyNote& g : fit.groups) {
    EXPECT_LE(g.gap, kMaxGapTicks);
    pairs.push_back({g.duration / 5, g.note != kRestNote});
    if (g.gap != 0) pairs.push_back({g.gap / 5, false});
  }
  std::vector<int> durations;
  for (const Pair& pair : pairs) durations.push_back(pair.duration);
  const std::vector<double> starts = tvc::pair_starts(durations, fit.first_sound_lead);
  Played p;
  for (std::size_t k = 0; k < pairs.size(); ++k) {
    if (pairs[k].note) p.note_starts.push_back(starts[k]);
    p.total += tvc::pair_units(pairs[k].duration, tvc::place_of(k, pairs.size()));
  }
  return p;
}

std::vector<Tone> even_tones(int count, int ticks, int gap_ticks = 0) {
  std::vector<Tone> tones;
  for (int k = 0; k < count; ++k) {
    const std::uint64_t start = static_cast<std::uint64_t>(k) * (ticks + gap_ticks);
    tones.push_back({start, start + static_cast<std::uint64_t>(ticks), 60 + k % 12, 60 + k % 12});
  }
  return tones;
}

TEST(Timing, RoundingIsCarriedSoALongSongDoesNotDrift) {
  // Eighth notes at 130 quarters a minute: 11.48 units each, never a whole number.
  const TempoMap tempo(kDiv, {{0, 461538}});
  const std::vector<Tone> tones = even_tones(400, 240);
  std::vector<Change> changes;
  const Fit fit = fit_time(tones, tempo, 100, changes);
  ASSERT_EQ(fit.groups.size(), 400u);
  const Played played = play(fit);
  for (std::size_t k = 0; k < tones.size(); ++k)
    ASSERT_NEAR(played.note_starts[k], tempo.seconds(tones[k].start) / tvc::kUnitSeconds, 0.5) << "note " << k;
  EXPECT_NEAR(played.total, tempo.seconds(tones.back().end) / tvc::kUnitSeconds, 1.0);
  EXPECT_EQ(fit.tvc_units, played.total);
  EXPECT_TRUE(changes.empty());
}

TEST(Timing, TheFirstPairIsAUnitShorterSoTheFirstNoteTakesOneMore) {
  // Half a second is 24.88 units: the first pair plays I units and the 0.3 of a unit its
  // first SOUND sounds before them, a later one I + 1.
  std::vector<Change> changes;
  const Fit two = fit_time(even_tones(3, 480), k120, 100, changes);
  ASSERT_EQ(two.groups.size(), 3u);
  EXPECT_EQ(two.groups[0].duration, 125);  // I = 25, and 5 I ticks: the TVC's 25.2 units
  EXPECT_EQ(two.groups[1].duration, 124);  // I = 24, 5 I + 4 ticks: 25 units, the third note at 50.2
  // A long first note: only its first piece is the first pair.
  const Fit split = fit_time({{0, 3840, 67, 67}, {3840, 4320, 69, 69}}, k120, 100, changes);
  ASSERT_EQ(split.groups.size(), 5u);
  const Played played = play(split);
  EXPECT_NEAR(played.note_starts.back(), 4.0 / tvc::kUnitSeconds, 0.5);
  EXPECT_EQ(split.groups[0].duration % 5, 0);
  EXPECT_EQ(split.groups[1].duration % 5, 4);
}

TEST(Timing, SpeedScalesTheWhole) {
  const std::vector<Tone> tones = even_tones(50, 480, 480);  // half a second each, half a second apart
  std::vector<Change> changes;
  const Fit normal = fit_time(tones, k120, 100, changes);
  const Fit fast = fit_time(tones, k120, 200, changes);
  EXPECT_NEAR(normal.source_seconds, 49.5, 1e-9);
  EXPECT_NEAR(fast.source_seconds, 24.75, 1e-9);
  EXPECT_NEAR(play(normal).total * tvc::kUnitSeconds, 49.5, tvc::kUnitSeconds);
  EXPECT_NEAR(play(fast).total * tvc::kUnitSeconds, 24.75, tvc::kUnitSeconds);
  EXPECT_EQ(fast.gap_rests, 49);
}

TEST(Timing, LongNoteSplitIntoRepeatedNotesWithinTheForm) {
  const std::vector<Tone> tones{{0, 3840, 67, 67}};  // 4 s: 199 units, the longest pair 52
  std::vector<Change> changes;
  const Fit fit = fit_time(tones, k120, 100, changes);
  ASSERT_EQ(fit.groups.size(), 4u);
  for (const auto& g : fit.groups) EXPECT_EQ(g.note, 67);
  EXPECT_EQ(fit.notes_split, 1);
  EXPECT_EQ(fit.pieces_added, 3);
  EXPECT_NEAR(play(fit).total, 4.0 / tvc::kUnitSeconds, 0.5);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_NE(changes[0].text.find("split into 4 repeated notes"), std::string::npos) << changes[0].text;
}

TEST(Timing, RestsAsGapsRestGroupsOrNothing) {
  // 3 s of rest after the first note, 0.1 s after the second, 2 ms after the third.
  const std::vector<Tone> tones{{0, 480, 60, 60}, {3360, 3840, 62, 62}, {3936, 4416, 64, 64}, {4418, 4898, 65, 65}};
  std::vector<Change> changes;
  const Fit fit = fit_time(tones, k120, 100, changes);
  ASSERT_EQ(fit.groups.size(), 7u);
  EXPECT_EQ(fit.groups[0].gap, 0);
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(fit.groups[k].note, kRestNote);
  EXPECT_EQ(fit.rest_groups, 3);
  EXPECT_EQ(fit.groups[4].gap / 5, 4);  // 0.1 s, 4.98 units: a pair of I + 1 = 5
  EXPECT_EQ(fit.groups[5].gap, 0);
  EXPECT_EQ(fit.short_rests_joined, 1);
  EXPECT_EQ(fit.gap_rests, 1);
  const Played played = play(fit);
  for (std::size_t k = 0; k < tones.size(); ++k)
    EXPECT_NEAR(played.note_starts[k], k120.seconds(tones[k].start) / tvc::kUnitSeconds, 0.5) << "note " << k;
  EXPECT_TRUE(changes.empty());
}

TEST(Timing, TooShortNoteRoundedToZeroAndReported) {
  // Half a second, 10 ms and a rest, then half a second. (The first pair is a unit
  // shorter: a first note of 10 ms would take DURATION 1.)
  const std::vector<Tone> tones{{0, 480, 64, 64}, {480, 490, 60, 60}, {600, 1080, 62, 62}};
  std::vector<Change> changes;
  const Fit fit = fit_time(tones, k120, 100, changes);
  ASSERT_EQ(fit.groups.size(), 3u);
  EXPECT_EQ(fit.groups[1].duration / 5, 0);
  EXPECT_EQ(fit.zero_durations, 1);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_NE(changes[0].text.find("C4 of 0.0104 s rounded to DURATION 0"), std::string::npos) << changes[0].text;
  // The pair's 2 units are taken from the rest after it: the next note keeps its place.
  EXPECT_NEAR(play(fit).note_starts[2], 600 / 960.0 / tvc::kUnitSeconds, 0.6);
}

// Rests the TVC cannot play as short as the source has them: at 120 a minute a unit is
// 19.3 ticks. Whatever happens to the rest, every note starts on its place.
struct ShortRestCase {
  const char* name;
  std::vector<Tone> tones;
  int held_through;  // rests left out, the note before sounding on
  int reported;      // of those, the ones of a unit or more, in the change log
  int gap_rests;     // rests played as a pair of their own
  friend void PrintTo(const ShortRestCase& c, std::ostream* os) { *os << c.name; }
};

class ShortRests : public testing::TestWithParam<ShortRestCase> {};

TEST_P(ShortRests, AreHeldThroughOrPaidForByTheNoteBefore) {
  const ShortRestCase& c = GetParam();
  std::vector<Change> changes;
  const Fit fit = fit_time(c.tones, k120, 100, changes);
  EXPECT_EQ(fit.short_rests_joined, c.held_through);
  EXPECT_EQ(fit.gap_rests, c.gap_rests);
  ASSERT_EQ(static_cast<int>(changes.size()), c.reported);
  for (const Change& change : changes)
    EXPECT_NE(change.text.find("left out, the note held through it: the TVC's shortest rest after a note is 0.0402 s"),
              std::string::npos)
        << change.text;
  const Played played = play(fit);
  ASSERT_EQ(played.note_starts.size(), c.tones.size());
  for (std::size_t k = 0; k < c.tones.size(); ++k)
    EXPECT_NEAR(played.note_starts[k], k120.seconds(c.tones[k].start) / tvc::kUnitSeconds, 0.55) << "note " << k;
}

INSTANTIATE_TEST_SUITE_P(
    Timing, ShortRests,
    testing::Values(
        ShortRestCase{"UnderAUnitHeldWithoutAReport", {{0, 480, 60, 60}, {490, 970, 62, 62}}, 1, 0, 0},
        ShortRestCase{"OfOneAndAHalfUnitsHeldAndReported", {{0, 480, 60, 60}, {509, 989, 62, 62}}, 1, 1, 0},
        ShortRestCase{"OfThreeUnitsAPairOfItsOwn", {{0, 480, 60, 60}, {538, 1018, 62, 62}}, 0, 0, 1},
        // A note and a rest of 2 units each: no room for the two shortest pairs.
        ShortRestCase{"AfterAShortNoteHeld", {{0, 480, 60, 60}, {480, 520, 62, 62}, {560, 1040, 64, 64}}, 1, 1, 0},
        // Rests of 2.5 units after notes of 2.5: each a pair, and no note falls behind.
        ShortRestCase{"StaccatoRunKeepsTime",
                      {{0, 48, 60, 60}, {96, 144, 62, 62}, {192, 240, 64, 64}, {288, 336, 65, 65},
                       {384, 432, 67, 67}, {480, 528, 69, 69}, {576, 1056, 71, 71}},
                      0, 0, 6}),
    [](const auto& info) { return std::string(info.param.name); });

// Sixty-fourth notes at 120 a minute, 1.55 units apart, between quarter notes: the TVC
// plays every other one, those on the thirty-second notes, each on its place.
TEST(Timing, FastRunKeepsTheNotesOnTheStrongerBeats) {
  std::vector<Tone> tones{{0, 470, 60, 60}};
  for (int k = 0; k < 16; ++k) {
    const auto start = static_cast<std::uint64_t>(480 + 30 * k);
    tones.push_back({start, start + 30, 72 + k % 2, 72 + k % 2});
  }
  tones.push_back({960, 1440, 64, 64});
  std::vector<Change> changes;
  const Fit fit = fit_time(tones, k120, Metre(kDiv, {}), 100, changes);
  EXPECT_EQ(fit.run_notes_dropped, 8);
  ASSERT_EQ(fit.groups.size(), 10u);
  for (std::size_t g = 1; g <= 8; ++g) EXPECT_EQ(fit.groups[g].note, 72) << "group " << g;  // the even ones
  ASSERT_EQ(changes.size(), 8u);
  EXPECT_EQ(changes[0].tick, 510u);
  EXPECT_EQ(changes[0].text, "C#5 in a run faster than the TVC plays: left out");
  const Played played = play(fit);
  for (std::size_t n = 0; n < played.note_starts.size(); ++n) {
    const std::uint64_t tick = n == 0 ? 0 : n == 9 ? 960 : 480 + 60 * (n - 1);
    EXPECT_NEAR(played.note_starts[n], k120.seconds(tick) / tvc::kUnitSeconds, 0.55) << "note " << n;
  }
}

TEST(Timing, TicksBelowAFiveFillTheExtraUnitWhereTheFormAllows) {
  const std::vector<Tone> tones{{0, 96, 60, 60}, {192, 5000, 62, 62}};
  std::vector<Change> changes;
  const Fit fit = fit_time(tones, k120, 100, changes);
  ASSERT_FALSE(fit.groups.empty());
  EXPECT_EQ(fit.groups[0].duration % 5, 0);  // the first pair lasts I units, not I + 1
  for (const auto& g : std::vector(fit.groups.begin() + 1, fit.groups.end())) {
    const int i = g.duration / 5;
    EXPECT_EQ(g.duration, std::min(5 * i + 4, kMaxDurationTicks));
    if (g.gap != 0) {
      EXPECT_EQ(g.gap, std::min(5 * (g.gap / 5) + 4, kMaxGapTicks));
    }
  }
}

TEST(MetreTest, StrengthOfTheBeatATickStandsOn) {
  const Metre four(kDiv, {});
  const Metre three(kDiv, {{0, 3, 4}});
  const struct {
    const Metre& metre;
    std::uint64_t tick;
    int strength;
  } cases[] = {{four, 0, 10},   {four, 1920, 10}, {four, 960, 9},  {four, 480, 8},  {four, 240, 7},
               {four, 120, 6},  {four, 60, 5},    {four, 30, 4},   {four, 961, 9},  {four, 483, 8},
               {three, 960, 8}, {three, 1440, 10}, {three, 720, 7}};
  for (const auto& c : cases) EXPECT_EQ(c.metre.strength(c.tick), c.strength) << "tick " << c.tick;
}

TEST(TempoMapTest, TempoChangeInsideANote) {
  const TempoMap tempo(kDiv, {{0, 500000}, {480, 250000}});
  EXPECT_DOUBLE_EQ(tempo.seconds(240), 0.25);
  EXPECT_DOUBLE_EQ(tempo.seconds(720), 0.625);
  EXPECT_DOUBLE_EQ(k120.seconds(480), 0.5);
  const TempoMap late(kDiv, {{960, 1000000}});  // 120 until the first change
  EXPECT_DOUBLE_EQ(late.seconds(1440), 2.0);
}

TEST(TempoMapTest, FormatOneTakesTheTempoOfEveryTrackFormatTwoOnlyItsOwn) {
  const TrackWriter first = TrackWriter().tempo(0, 400000).note_on(0, 0, 60, 1).note_off(480, 0, 60).end_of_track();
  const TrackWriter second = TrackWriter().tempo(240, 300000).note_on(0, 0, 62, 1).end_of_track(480);
  for (int format : {1, 2}) {
    const Smf smf = parse_smf(tvc::midi::smf(static_cast<std::uint16_t>(format), kDiv, {first, second}));
    const std::vector<TempoChange> of_first = tempo_changes(smf, 0);
    ASSERT_EQ(of_first.size(), format == 1 ? 2u : 1u);
    EXPECT_EQ(of_first.back().microseconds_per_quarter, format == 1 ? 300000u : 400000u);
    EXPECT_EQ(tempo_changes(smf, 1).front().microseconds_per_quarter, format == 1 ? 400000u : 300000u);
  }
}

TEST(MetreTest, BarsAndBeatsAcrossTimeSignatures) {
  // 3/4 for two bars, then 6/8 counted in eighths.
  const Metre metre(kDiv, {{0, 3, 4}, {2880, 6, 8}});
  EXPECT_EQ(metre.at(0), "bar 1 beat 1");
  EXPECT_EQ(metre.at(720), "bar 1 beat 2.5");
  EXPECT_EQ(metre.at(1440), "bar 2 beat 1");
  EXPECT_EQ(metre.at(2880), "bar 3 beat 1");
  EXPECT_EQ(metre.at(2880 + 960), "bar 3 beat 5");
  EXPECT_EQ(metre.at(2880 + 1440), "bar 4 beat 1");
  EXPECT_EQ(Metre(kDiv, {}).at(1920 + 480 * 3), "bar 2 beat 4");  // 4/4 without a time signature
  // A signature in the middle of a bar starts a new bar.
  EXPECT_EQ(Metre(kDiv, {{960, 2, 4}}).at(960), "bar 2 beat 1");
  // One a few ticks after a bar line stands on it (abc2midi writes a karaoke file's a tick
  // late); from a 32nd note on, it starts a bar of its own.
  EXPECT_EQ(Metre(kDiv, {{1, 3, 4}}).at(1440), "bar 2 beat 1");
  EXPECT_EQ(Metre(kDiv, {{1, 3, 4}}).bar_at(1), 1u);
  EXPECT_EQ(Metre(kDiv, {{1, 3, 4}}).signatures().front().tick, 0u);
  EXPECT_EQ(Metre(kDiv, {{0, 3, 4}, {2880 + 59, 6, 8}}).at(2880 + 1440), "bar 4 beat 1");
  EXPECT_EQ(Metre(kDiv, {{0, 3, 4}, {2880 + 60, 6, 8}}).at(2880 + 60), "bar 4 beat 1");
}

// --bars counts as the change log does: each bar starts where at() says "beat 1".
TEST(MetreTest, BarStartsAndBarsAgreeWithTheBarsOfAt) {
  const Metre metre(kDiv, {{0, 3, 4}, {2880, 6, 8}, {2880 + 1440 + 720, 5, 16}});
  for (std::uint64_t bar = 1; bar <= 12; ++bar) {
    const std::uint64_t start = metre.bar_start(bar);
    EXPECT_EQ(metre.at(start), "bar " + std::to_string(bar) + " beat 1");
    EXPECT_EQ(metre.bar_at(start), bar);
    EXPECT_EQ(metre.bar_at(metre.bar_start(bar + 1) - 1), bar);
  }
  EXPECT_EQ(metre.bar_start(3), 2880u);
  EXPECT_EQ(metre.bar_start(5), 2880u + 1440 + 720);  // the 6/8 bar cut short by the 5/16
}

class PartChoice : public testing::Test {
 protected:
  PartChoice()
      : smf(parse_smf(tvc::midi::smf(
            1, kDiv,
            {TrackWriter().text(0, 0x03, "Lead").note_on(0, 0, 72, 1).note_on(1, 0, 74, 1).end_of_track(10),
             TrackWriter()
                 .text(0, 0x03, "Bass and drums")
                 .note_on(0, 1, 40, 1)
                 .note_on(0, 1, 41, 1)
                 .note_on(0, 1, 43, 1)
                 .note_on(0, 9, 36, 1)
                 .note_on(0, 9, 38, 1)
                 .note_on(0, 9, 42, 1)
                 .note_on(0, 9, 46, 1)
                 .end_of_track(10),
             TrackWriter().text(0, 0x03, "Drums").note_on(0, 9, 36, 1).end_of_track(10)}))),
        parts(collect_parts(smf)) {}

  std::string choice(std::optional<std::string> track, std::optional<int> channel = std::nullopt) {
    const Part& p = choose_part(smf, parts, {std::move(track), channel});
    return std::to_string(p.track + 1) + "/" + std::to_string(p.channel + 1);
  }
  std::string refusal(std::optional<std::string> track, std::optional<int> channel = std::nullopt) {
    try {
      choice(std::move(track), channel);
    } catch (const std::runtime_error& e) {
      return e.what();
    }
    return "chosen";
  }

  Smf smf;
  std::vector<Part> parts;
};

// The tune of two notes named Lead over the bass's chord of three; of the drums, asked
// for, the part with the most notes.
TEST_F(PartChoice, TheMelodyOutsideTheDrumsUnlessAskedFor) {
  EXPECT_EQ(choice(std::nullopt), "1/1");
  EXPECT_EQ(choice("1"), "1/1");
  EXPECT_EQ(choice("lead"), "1/1");
  EXPECT_EQ(choice("Bass and drums", 9), "2/10");
  EXPECT_EQ(choice(std::nullopt, 9), "2/10");
  EXPECT_EQ(choice(std::nullopt, 0), "1/1");
}

TEST_F(PartChoice, SaysWhatIsNotThere) {
  EXPECT_EQ(refusal("4"), "there is no track 4: the file has tracks 1 to 3");
  EXPECT_EQ(refusal("0"), "there is no track 0: the file has tracks 1 to 3");
  EXPECT_EQ(refusal("Strings"), "there is no track named \"Strings\" (see tvcmelody --list)");
  EXPECT_EQ(refusal("3"), "there are no notes on track 3 outside channel 10 (drums); --channel 10 takes the drums");
  EXPECT_EQ(refusal("1", 4), "there are no notes on track 1 on channel 5 (see tvcmelody --list)");
}

}  // namespace
}  // namespace tvcmelody
