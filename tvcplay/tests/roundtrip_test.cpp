// Melody files converted by midi2tvc and rendered by tvcplay: the tones found in the WAV
// file, and the bars of the piano roll, are the melody's notes.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "cli_fixture.h"
#include "fixture.h"
#include "listing.h"
#include "midi_write.h"
#include "sound_probe.h"
#include "tvc_model.h"
#include "wav_read.h"

namespace {

using tvcplay::test::CliTest;

struct Note {
  int note;
  int duration;  // ticks
  int gap;       // ticks
};

struct Melody {
  const char* name;
  std::vector<Note> notes;
  friend void PrintTo(const Melody& m, std::ostream* os) { *os << m.name; }
};

struct ExpectedTone {
  int note;
  double start;
  double end;
};

// What the melody should sound like: a pair for each note, its duration in units of five
// ticks, and a rest pair for each gap; a note without a pitch code sounds as a rest.
std::vector<ExpectedTone> expected_tones(const std::vector<Note>& notes, double first_lead) {
  struct Pair {
    int note;  // 0 for a rest
    int duration;
  };
  std::vector<Pair> pairs;
  for (const Note& n : notes) {
    const bool in_table = tvc::listed_pitch_code(n.note) != tvc::kRestPitch;
    pairs.push_back({in_table ? n.note : 0, n.duration / 5});
    if (n.gap != 0) pairs.push_back({0, n.gap / 5});
  }
  // A pair sounds from its start, late after a pair of I = 0 or 1, until the next pair
  // starts; DURATION 0 silences it at its last interrupt. The first pair's first SOUND
  // sounds first_lead before the whole units begin.
  std::vector<ExpectedTone> tones;
  long long units = 0;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    const int duration = pairs[i].duration;
    const bool last = i + 1 == pairs.size();
    const double begin =
        i == 0 ? 0.0 : static_cast<double>(units) + first_lead + tvc::pair_start_delay(pairs[i - 1].duration);
    units += tvc::pair_units(duration, tvc::place_of(i, pairs.size()));
    const double end = static_cast<double>(units) + first_lead +
                       (last || duration == 0 ? 0.0 : tvc::pair_start_delay(duration));
    if (pairs[i].note != 0) tones.push_back({pairs[i].note, begin * tvc::kUnitSeconds, end * tvc::kUnitSeconds});
  }
  return tones;
}

tvc::midi::Bytes melody_file(const std::vector<Note>& notes) {
  std::vector<tvc::midi::MelodyNote> groups;
  for (const Note& n : notes)
    groups.push_back({static_cast<std::uint8_t>(n.note), static_cast<std::uint8_t>(n.duration),
                      static_cast<std::uint8_t>(n.gap)});
  return tvc::midi::melody_file(groups, 96, 500000);
}

// Forty notes of a fixed seed: every table note from 48 up at every length, and the low
// notes long enough to hold a few periods of their tone.
std::vector<Note> random_melody() {
  std::mt19937 random(20261222);
  std::vector<Note> notes;
  const std::vector<int> gaps{0, 0, 0, 3, 5, 12, 40, 127};
  for (int i = 0; i < 40; ++i) {
    const int note = std::uniform_int_distribution<int>(tvc::kLowestNote, tvc::kHighestNote)(random);
    const int shortest = note < 48 ? 60 : 0;
    const int duration = std::uniform_int_distribution<int>(shortest, 255)(random);
    notes.push_back({note, duration, gaps[std::uniform_int_distribution<std::size_t>(0, gaps.size() - 1)(random)]});
  }
  return notes;
}

class RoundTrip : public CliTest, public testing::WithParamInterface<Melody> {};

TEST_P(RoundTrip, TonesInTheWavAreTheMelodysNotes) {
  const auto& notes = GetParam().notes;
  tvctest::write_file(path("song.mid"), melody_file(notes));
  const auto converted = midi2tvc({"song.mid"});
  ASSERT_EQ(converted.exit_status, 0) << converted.out;
  const auto played = tvcplay({"tvcsound.txt", "preview.wav", "--svg", "roll.svg"});
  ASSERT_EQ(played.exit_status, 0) << played.err;
  EXPECT_EQ(played.err, "");

  const tvc::Listing listing = tvc::read_listing(path("tvcsound.txt"));
  const std::vector<ExpectedTone> expected =
      expected_tones(notes, tvc::first_sound_lead(listing.lines.size()));
  const auto wav = tvctest::read_wav(path("preview.wav"));
  const auto found = tvcplay::test::find_tones(wav.samples, wav.sample_rate);
  ASSERT_EQ(found.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(tvcplay::test::midi_note_of(found[i].frequency), expected[i].note) << "tone " << i << " at " << found[i].frequency << " Hz";
    // The finder works in frames of 5 ms.
    EXPECT_NEAR(found[i].start, expected[i].start, 0.011) << "tone " << i;
    EXPECT_NEAR(found[i].end, expected[i].end, 0.011) << "tone " << i;
  }
  EXPECT_EQ(svg_rects("roll.svg"), static_cast<int>(expected.size()));
  EXPECT_NE(played.out.find("Notes: " + std::to_string(expected.size()) + "\n"), std::string::npos) << played.out;
}

INSTANTIATE_TEST_SUITE_P(
    Melodies, RoundTrip,
    testing::Values(
        Melody{"ScaleWithGaps", {{60, 30, 10}, {62, 30, 10}, {64, 30, 10}, {65, 30, 10}, {67, 30, 10}, {69, 30, 10},
                                 {71, 30, 10}, {72, 60, 0}}},
        // Without a gap between them only the player's quiet start tells the notes apart.
        Melody{"RepeatedNotes", {{67, 40, 0}, {67, 20, 0}, {67, 60, 0}, {64, 4, 0}, {64, 4, 0}, {64, 100, 20}}},
        // The ends of the table, the long form of a duration, notes without a pitch code.
        Melody{"Extremes", {{31, 200, 0}, {107, 50, 5}, {30, 25, 0}, {108, 25, 0}, {69, 3, 0}, {45, 255, 127},
                            {96, 128, 1}, {84, 9, 0}}},
        Melody{"Random", random_melody()}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
