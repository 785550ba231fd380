// What a listing sounds like on the TVC: the pairs placed in time, and the samples.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "listing.h"
#include "tvc_model.h"
#include "wav.h"

namespace tvcplay {

inline constexpr int kSampleRate = 44100;

// One DATA pair placed in time, in DURATION units from the start of the melody.
struct Sound {
  int pitch;
  int duration;  // the pair's own I
  long long start_units;  // the interrupt its whole units count from
  int units;
  int file_line;
  double delay = 0;  // after start_units, where its sound begins: the first SOUND's lead and tvc::pair_start_delay
  bool is_rest() const { return pitch == tvc::kRestPitch; }
  double start() const { return static_cast<double>(start_units) + delay; }
};

struct Timeline {
  std::vector<Sound> sounds;
  std::vector<tvc::Segment> segments;  // every pair's segments, in playing order
  long long total_units = 0;  // the pairs' whole units
  // All that sounds, from the first pair's first SOUND on: the whole units and the
  // first statement's fraction of a unit before them (tvc::first_sound_lead).
  double sound_units = 0;
  int notes = 0;
  int rests = 0;
};

// Plays the pairs through the player lines as tvc::pair_segments says: the first
// statement sounds first_lead before the whole units begin, and each pair's sound
// begins tvc::pair_start_delay after its interrupt: the segment before it runs on for
// that time (silent after DURATION 0) and its own first one is as much shorter.
Timeline make_timeline(const std::vector<tvc::Pair>& pairs, double first_lead);
// The same with the lead of the listing's program (tvc::first_sound_lead of its lines).
Timeline listing_timeline(const tvc::Listing& listing);
// The same with the lead of a program of these pairs laid out 20 to a line, within a
// line or two of midi2tvc's own: all the lead needs, at 52 us a line.
Timeline make_timeline(const std::vector<tvc::Pair>& pairs);

double units_to_seconds(long long units);
// The sample at which a time of `units` begins: segments meet on rounded boundaries, so
// the whole rendering is exactly sample_at(sound_units) samples long.
std::int64_t sample_at(double units, int sample_rate = kSampleRate);

using SampleSink = std::function<void(std::span<const std::int16_t>)>;

// Renders the timeline as 16-bit samples, handed to `sink` block by block so that a long
// melody never sits in memory whole. Each tone is a band-limited square wave: the sum of
// its odd harmonics below the Nyquist frequency, so high notes do not alias.
void render(const Timeline& timeline, const SampleSink& sink, int sample_rate = kSampleRate);

// The WAV file of a rendering at kSampleRate: its header, which throws std::length_error
// for a sound too long for a WAV file, then its samples, handed to `sink` block by block.
std::array<std::uint8_t, tvc::kWavHeaderBytes> wav_header_of(const Timeline& timeline);
using ByteSink = std::function<void(std::span<const std::uint8_t>)>;
void render_wav_samples(const Timeline& timeline, const ByteSink& sink);

}  // namespace tvcplay
