// A whole song through tvcmelody and midi2tvc, its note onsets placed by the TVC model:
// every onset must stay near the source's over minutes, the first note's included.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "listing.h"
#include "midi_write.h"
#include "support.h"
#include "tvc_model.h"

namespace tvcmelody::test {
namespace {

using tvc::midi::TrackWriter;


constexpr int kDivision = 480;
// 93.7 quarter notes a minute, then 131.3 from the middle on: no note value is a whole
// number of TVC units.
constexpr std::uint32_t kSlowTempo = 640342;
constexpr std::uint32_t kFastTempo = 457000;

struct Song {
  std::vector<std::uint8_t> file;
  std::vector<double> onsets;  // seconds, of every note
};

double seconds_of(std::uint64_t tick, std::uint64_t change_tick) {
  const double slow = static_cast<double>(std::min(tick, change_tick)) * kSlowTempo / 1e6 / kDivision;
  const double fast = tick > change_tick ? static_cast<double>(tick - change_tick) * kFastTempo / 1e6 / kDivision : 0;
  return slow + fast;
}

// About 3.5 minutes of one voice from a fixed seed: sixteenths to dotted halves, triplets,
// staccato notes, rests from a sixteenth to two bars, and notes longer than the TVC's
// longest. Neighbouring notes differ in pitch, so that every onset is found in the listing.
Song awkward_song() {
  std::mt19937 random(12345);
  const int values[] = {120, 120, 160, 240, 240, 240, 360, 480, 480, 720, 1440, 2880};
  const int rests[] = {120, 240, 480, 1920, 3840};
  struct Event {
    std::uint64_t start, end;
    int key;
  };
  std::vector<Event> events;
  std::uint64_t tick = 0;
  int key = 67;
  const std::uint64_t change_tick = 480 * 160;  // bar 41
  while (seconds_of(tick, change_tick) < 210) {
    const int value = values[random() % std::size(values)];
    const bool staccato = random() % 5 == 0;
    int next = key;
    while (next == key) next = 55 + static_cast<int>(random() % 25);
    key = next;
    events.push_back({tick, tick + static_cast<std::uint64_t>(staccato ? value / 2 : value), key});
    tick += static_cast<std::uint64_t>(value);
    if (random() % 9 == 0) tick += static_cast<std::uint64_t>(rests[random() % std::size(rests)]);
  }
  // A lead-in rest before the first note, as many songs have.
  const std::uint32_t lead_in = 1000;
  TrackWriter melody;
  std::uint64_t now = 0;
  Song song;
  for (const Event& e : events) {
    melody.note_on(static_cast<std::uint32_t>(e.start + lead_in - now), 0, e.key, 90);
    melody.note_off(static_cast<std::uint32_t>(e.end - e.start), 0, e.key);
    now = e.end + lead_in;
    song.onsets.push_back(seconds_of(e.start + lead_in, change_tick + lead_in));
  }
  const TrackWriter tempo = TrackWriter()
                                .tempo(0, kSlowTempo)
                                .tempo(static_cast<std::uint32_t>(change_tick + lead_in), kFastTempo)
                                .end_of_track();
  song.file = tvc::midi::smf(1, kDivision, {tempo, melody.end_of_track()});
  return song;
}

// Where each note starts on the TVC, in seconds from the first: the first pair of a run
// of pairs of one pitch, as a split note plays, and every pair after a rest.
std::vector<double> tvc_onsets(const tvc::Listing& listing) {
  std::vector<int> durations;
  for (const tvc::Pair& p : listing.pairs) durations.push_back(p.duration);
  const std::vector<double> starts =
      tvc::pair_starts(durations, tvc::first_sound_lead(listing.lines.size()));
  std::vector<double> onsets;
  int previous = tvc::kRestPitch;
  for (std::size_t k = 0; k < listing.pairs.size(); ++k) {
    const tvc::Pair& p = listing.pairs[k];
    if (p.pitch != tvc::kRestPitch && p.pitch != previous) onsets.push_back(starts[k] * tvc::kUnitSeconds);
    previous = p.pitch;
  }
  return onsets;
}

TEST(SongTiming, EveryOnsetOfAWholeSongWithinTheGoal) {
  const Song song = awkward_song();
  TempDir dir;
  write_file(dir.file("song.mid"), song.file);
  const ProgramRun made = run_ok(program_from_environment("TVCMELODY"), {"song.mid", "melody.mid"}, dir.path());
  EXPECT_EQ(made.err, "");
  run_ok(program_from_environment("MIDI2TVC"), {"melody.mid"}, dir.path());
  const std::vector<double> onsets = tvc_onsets(tvc::read_listing(dir.file("tvcsound.txt")));
  ASSERT_EQ(onsets.size(), song.onsets.size());
  double squares = 0, largest = 0;
  std::size_t worst = 0;
  for (std::size_t k = 0; k < onsets.size(); ++k) {
    const double error = onsets[k] - (song.onsets[k] - song.onsets[0]);
    squares += error * error;
    if (std::abs(error) > largest) largest = std::abs(error), worst = k;
  }
  const double rms = std::sqrt(squares / static_cast<double>(onsets.size()));
  std::cout << onsets.size() << " onsets over " << song.onsets.back() << " s: RMS " << rms * 1000 << " ms, largest "
            << largest * 1000 << " ms at note " << worst + 1 << "\n";
  EXPECT_GT(song.onsets.back(), 180.0);
  EXPECT_LE(rms, 0.008);
  EXPECT_LE(largest, 0.020);
  EXPECT_EQ(onsets[0], 0.0);
}

}  // namespace
}  // namespace tvcmelody::test
