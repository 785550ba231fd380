/*
 * Builds the test songs as format 1 MIDI files held in strings, and keeps one more as ABC text. A
 * song function gathers notes at absolute ticks, in whatever order suits its loops; the track step
 * then sorts them and turns ticks into deltas. The tempo track goes first, so the tune is track 2
 * in the programs' reports.
 */
#include "songs.h"

#include <algorithm>
#include <tuple>
#include <vector>

#include "midi_write.h"

namespace tvcsong::test {

namespace {

// Ticks in a quarter note: a 4/4 bar is 1920, and the fractions used below (1/4, 1/2, 3/4, 3/2)
// come out whole.
constexpr int kQuarter = 480;

// Notes by absolute tick, written as one track's events: at one tick the note-offs first.
class Notes {
 public:
  Notes& add(int channel, int key, int start, int length) {
    events_.push_back({start, 1, channel, key});
    events_.push_back({start + length, 0, channel, key});
    return *this;
  }
  tvc::midi::TrackWriter track(const char* name, bool named) const {
    tvc::midi::TrackWriter t;
    if (named) t.text(0, 0x03, name);
    std::vector<Event> sorted = events_;
    // A chord key held for a whole bar ends at tick 1920, where the next bar strikes it again:
    // with the note-on first, the note-off would end the new note. Stable, so a chord's keys stay
    // in the order they were added.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Event& a, const Event& b) { return std::tie(a.tick, a.on) < std::tie(b.tick, b.on); });
    int at = 0;
    for (const Event& e : sorted) {
      // Never negative, as the events are sorted by tick.
      const auto delta = static_cast<std::uint32_t>(e.tick - at);
      if (e.on) t.note_on(delta, e.channel, e.key, 90);
      else t.note_off(delta, e.channel, e.key);
      at = e.tick;
    }
    return t.end_of_track();
  }

 private:
  struct Event {
    int tick, on, channel, key;
  };
  std::vector<Event> events_;
};

std::string file_of(const std::vector<tvc::midi::TrackWriter>& tracks) {
  const tvc::midi::Bytes bytes = tvc::midi::smf(1, kQuarter, tracks);
  // Built from the range, so zero bytes do not cut the string short.
  return std::string(bytes.begin(), bytes.end());
}

// Microseconds per quarter note: 600000 gives 100 beats a minute, 500000 gives 120.
tvc::midi::TrackWriter tempo_track(std::uint32_t microseconds) {
  tvc::midi::TrackWriter t;
  t.tempo(0, microseconds);
  return t.end_of_track();
}

}  // namespace

std::string pop_song(bool named) {
  Notes vocal, piano, bass, drums;
  const int tune[] = {67, 69, 71, 72, 71, 69, 67, 64, 65, 67, 69, 67, 65, 64, 62, 60};
  for (int bar = 0; bar < 16; ++bar) {
    const int at = bar * 4 * kQuarter;
    // Twelve bars of four notes and four of two make the 56 the test expects.
    for (int beat = 0; beat < 4; ++beat)
      if (bar % 4 != 3 || beat < 2)  // a rest at the end of every phrase
        vocal.add(0, tune[(bar * 4 + beat) % 16] + (bar >= 8 ? 2 : 0), at + beat * kQuarter, kQuarter * 3 / 4);
    for (int key : {48, 52, 55, 60}) piano.add(1, key + bar % 2 * 5, at, 4 * kQuarter);
    for (int beat = 0; beat < 4; beat += 2) bass.add(2, 36 + bar % 2 * 5, at + beat * kQuarter, kQuarter);
    for (int beat = 0; beat < 4; ++beat) drums.add(9, beat % 2 ? 38 : 36, at + beat * kQuarter, kQuarter / 4);
  }
  return file_of({tempo_track(600000), vocal.track("Vocal", named), piano.track("Piano", named),
                  bass.track("Bass", named), drums.track("Drums", named)});
}

std::string piano_piece() {
  Notes hands;
  const int tune[] = {76, 75, 76, 75, 76, 71, 74, 72, 69, 60, 64, 69, 71, 64, 68, 71};
  for (int k = 0; k < 64; ++k) hands.add(0, tune[k % 16], k * kQuarter / 2, kQuarter / 2);
  // The chords reach 59 at most, below the tune's lowest 60, so neither hand's note-offs end the
  // other's notes.
  for (int bar = 0; bar < 8; ++bar)
    for (int key : {45, 52, 57}) hands.add(0, key + bar % 2 * 2, bar * 4 * kQuarter, 2 * kQuarter);
  return file_of({tempo_track(500000), hands.track("Piano", true)});
}

std::string long_song() {
  Notes tune;
  // 7 and 24 share no factor, so all keys from 60 to 83 pass before one returns; 8000 sixteenths
  // fill 500 bars.
  for (int k = 0; k < 8000; ++k) tune.add(0, 60 + (k * 7) % 24, k * kQuarter / 4, kQuarter / 4);
  return file_of({tempo_track(500000), tune.track("Melody", true)});
}

const char* const kFolkTune = R"(X:1
T:The Road Home
M:6/8
L:1/8
Q:3/8=100
K:D
"D"A2d d2e|"G"f2e d2B|"A"A2B A2F|"D"E3 D3|
"D"A2d d2e|"G"f2e d2B|"A"A2F E2F|"D"D6|]
)";

std::string picture_song() {
  Notes lead, chords, drums;
  const int scale[] = {60, 62, 64, 65};
  for (int bar = 1; bar <= 20; ++bar) {
    const int at = (bar - 1) * 4 * kQuarter;
    for (int beat = 0; beat < 4; ++beat) {
      const int start = at + beat * kQuarter;
      if (bar == 8 || (bar == 9 && beat < 2)) continue;  // the long note's place
      int key = scale[beat];
      if (bar == 12 && beat == 0) key = 110;  // folded into the TVC's range
      if (bar == 14 && beat == 0) key = 33;   // so that no octave shift does better
      int length = kQuarter;
      if (bar == 5 && beat == 0) length = kQuarter * 3 / 2;  // overlaps the next by 0.25 s
      if (bar == 17 && beat == 0) length = kQuarter - 5;      // a rest of 5 ms after it
      lead.add(0, key, start, length);
      if (bar == 3 && beat == 0) lead.add(0, 55, start, kQuarter);  // a chord
    }
    for (int key : {48, 52, 55}) chords.add(1, key, at, 4 * kQuarter);
    for (int beat = 0; beat < 4; ++beat) drums.add(9, 36, at + beat * kQuarter, kQuarter / 4);
  }
  // Ends at tick 16320, where bar 9's third beat starts. Added last, yet the track's sort puts it
  // in place.
  lead.add(0, 67, 7 * 4 * kQuarter, 6 * kQuarter);  // 3 s from bar 8
  return file_of({tempo_track(500000), lead.track("Lead", true), chords.track("Chords", true),
                  drums.track("Drums", true)});
}

}  // namespace tvcsong::test
