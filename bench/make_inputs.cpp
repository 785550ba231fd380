// Writes the benchmark's input files.
//
//   bench_inputs search FILE BYTES   a file of BYTES bytes: the 22 header bytes, then
//                                    no 0x90, so the track search reads all of it
//   bench_inputs melody FILE GROUPS  a melody of GROUPS note groups, most with a rest
//   bench_inputs song FILE BYTES     a song of about BYTES bytes for tvcmelody: a tune,
//                                    block chords, a bass line and drums, each a track
// and the damaged and hostile songs of tvcmelody's scaling figures, N a size:
//   bench_inputs no-offs FILE N      N notes whose note-offs are lost
//   bench_inputs overlapping FILE N  N notes that all sound together to the song's end
//   bench_inputs parts FILE N        N parts of one note each (16 channels a track)
//   bench_inputs channels FILE N     1,000 tracks of 16 channels, N notes in all
//   bench_inputs tracks FILE N       N tracks of one note each
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "midi_write.h"

namespace {

using tvc::midi::Bytes;

constexpr std::uint16_t kDivision = 96;
constexpr std::uint32_t kTempo = 500000;  // 07 A1 20: no 0x90 in it
constexpr std::uint8_t kNoteOn = 0x90;

// The header chunk and an empty track's header (22 bytes), the track length set to
// what follows, then filler bytes that run through every value but 0x90.
Bytes search_file(std::size_t bytes) {
  Bytes out = tvc::midi::smf(0, kDivision, {tvc::midi::TrackWriter{}});
  const std::size_t header = out.size();
  if (bytes < header) bytes = header;
  const auto length = static_cast<std::uint32_t>(bytes - header);
  for (int k = 0; k < 4; ++k) out[header - 1 - k] = static_cast<std::uint8_t>(length >> (8 * k));
  out.reserve(bytes);
  for (std::size_t k = 0; out.size() < bytes; ++k) {
    const auto b = static_cast<std::uint8_t>(k * 37 + 11);
    out.push_back(b == kNoteOn ? 0x91 : b);
  }
  return out;
}

// A repeatable tune: notes over four octaves, durations from a sixteenth to a dotted
// half (the long ones need the two-byte form), and a rest after three groups in four.
Bytes melody(std::size_t groups) {
  static constexpr std::uint8_t kDurations[] = {12, 24, 24, 48, 48, 96, 144, 240};
  static constexpr std::uint8_t kGaps[] = {0, 6, 12, 24, 60, 120};
  std::vector<tvc::midi::MelodyNote> notes;
  notes.reserve(groups);
  std::uint32_t state = 12345;
  for (std::size_t k = 0; k < groups; ++k) {
    state = state * 1103515245u + 12345u;
    const std::uint32_t r = state >> 8;
    const auto gap = k % 4 == 3 ? std::uint8_t{0} : kGaps[1 + (r >> 12) % 5];
    notes.push_back({static_cast<std::uint8_t>(40 + r % 48), kDurations[(r >> 6) % 8], gap});
  }
  return tvc::midi::melody_file(notes, kDivision, kTempo);
}

// Bars of 4/4 until the file holds about bytes: a tune of single notes, block chords in
// eighths (the most notes), a bass in quarters, drums in eighths, as real songs have them.
Bytes song(std::size_t bytes) {
  static constexpr int kRoots[] = {0, 7, 9, 5};  // I V vi IV
  constexpr std::uint32_t q = kDivision, eighth = q / 2;
  tvc::midi::TrackWriter tempo, tune, chords, bass, drums;
  tempo.text(0, 0x03, "Song").tempo(0, kTempo).end_of_track();
  tune.text(0, 0x03, "Tune");
  chords.text(0, 0x03, "Piano");
  bass.text(0, 0x03, "Bass");
  drums.text(0, 0x03, "Drums");
  std::uint32_t state = 12345;
  std::uint32_t tune_wait = 0, bass_wait = 0, wait = 0;  // ticks since each track's last event
  auto size = [&] { return tune.events().size() + chords.events().size() + bass.events().size() + drums.events().size(); };
  for (std::size_t bar = 0; size() < bytes; ++bar) {
    const int root = 60 + kRoots[bar % 4];
    for (int beat = 0; beat < 8; ++beat) {
      state = state * 1103515245u + 12345u;
      const int key = 67 + static_cast<int>((state >> 16) % 10);
      if (beat % 2 == 0 || (state >> 8) % 3 == 0) {
        tune.note_on(tune_wait, 0, key, 90).note_off(eighth - 8, 0, key);
        tune_wait = 8;
      } else {
        tune_wait += eighth;
      }
      chords.note_on(wait, 1, root, 70).note_on(0, 1, root + 4, 70).note_on(0, 1, root + 7, 70);
      chords.note_off(eighth - 8, 1, root).note_off(0, 1, root + 4).note_off(0, 1, root + 7);
      if (beat % 2 == 0) {
        bass.note_on(bass_wait, 2, root - 24, 80).note_off(q - 8, 2, root - 24);
        bass_wait = 8;
      }
      const int kick = beat % 4 == 2 ? 38 : 36;
      drums.note_on(wait, 9, kick, 90).note_on(0, 9, 42, 70).note_off(eighth - 8, 9, 42).note_off(0, 9, kick);
      wait = 8;
    }
  }
  for (auto* t : {&tune, &chords, &bass, &drums}) t->end_of_track();
  return tvc::midi::smf(1, kDivision, {tempo, tune, chords, bass, drums});
}

// Keys that wander over four octaves, one after another.
int key_at(std::size_t k) { return 40 + static_cast<int>((k * 7) % 48); }

Bytes no_note_offs(std::size_t notes) {
  tvc::midi::TrackWriter track;
  track.tempo(0, kTempo);
  for (std::size_t k = 0; k < notes; ++k) track.note_on(k == 0 ? 0 : kDivision / 2, 0, key_at(k), 90);
  return tvc::midi::smf(0, kDivision, {track.end_of_track()});
}

// Each note begins a sixteenth after the one before and ends at the song's end.
Bytes overlapping(std::size_t notes) {
  tvc::midi::TrackWriter track;
  track.tempo(0, kTempo);
  for (std::size_t k = 0; k < notes; ++k) track.note_on(k == 0 ? 0 : kDivision / 4, 0, key_at(k), 90);
  for (std::size_t k = 0; k < notes; ++k) track.note_off(k == 0 ? kDivision : 0, 0, key_at(k));
  return tvc::midi::smf(0, kDivision, {track.end_of_track()});
}

// `notes` notes spread over the 16 channels of `tracks` tracks, in turn, each a quarter.
Bytes spread(std::size_t tracks, std::size_t notes) {
  std::vector<tvc::midi::TrackWriter> all(tracks);
  all[0].tempo(0, kTempo);
  for (std::size_t k = 0; k < notes; ++k) {
    tvc::midi::TrackWriter& t = all[(k / 16) % tracks];
    const int channel = static_cast<int>(k % 16);
    t.note_on(0, channel, key_at(k), 90).note_off(kDivision, channel, key_at(k));
  }
  for (auto& t : all) t.end_of_track();
  return tvc::midi::smf(1, kDivision, all);
}

// As many tracks as the header can count at most, one note each on channel 1.
Bytes one_note_tracks(std::size_t tracks) {
  std::vector<tvc::midi::TrackWriter> all(tracks);
  all[0].tempo(0, kTempo);
  for (std::size_t k = 0; k < tracks; ++k) all[k].note_on(0, 0, key_at(k), 90).note_off(kDivision, 0, key_at(k)).end_of_track();
  return tvc::midi::smf(1, kDivision, all);
}

int usage() {
  std::cerr << "usage: bench_inputs search FILE BYTES | melody FILE GROUPS | song FILE BYTES |\n"
               "       bench_inputs no-offs|overlapping|parts|channels|tracks FILE N\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return usage();
  const std::string kind = argv[1];
  const std::size_t count = std::strtoull(argv[3], nullptr, 10);
  Bytes bytes;
  if (kind == "search") bytes = search_file(count);
  else if (kind == "melody") bytes = melody(count);
  else if (kind == "song") bytes = song(count);
  else if (kind == "no-offs") bytes = no_note_offs(count);
  else if (kind == "overlapping") bytes = overlapping(count);
  else if (kind == "parts") bytes = spread((count + 15) / 16, count);
  else if (kind == "channels") bytes = spread(1000, count);
  else if (kind == "tracks" && count <= 65535) bytes = one_note_tracks(count);
  else return usage();
  std::ofstream out(argv[2], std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return out ? 0 : 1;
}
