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
  long long start_units;
  int units;
  int file_line;
  bool is_rest() const { return pitch == tvc::kRestPitch; }
};

struct Timeline {
  std::vector<Sound> sounds;
  std::vector<tvc::Segment> segments;  // every pair's segments, in playing order
  long long total_units = 0;
  int notes = 0;
  int rests = 0;
};

// Plays the pairs through the player lines as tvc::pair_segments says.
Timeline make_timeline(const std::vector<tvc::Pair>& pairs);

double units_to_seconds(long long units);
// The sample at which a time of `units` begins: segments meet on rounded boundaries, so
// the whole rendering is exactly sample_at(total_units) samples long.
std::int64_t sample_at(long long units, int sample_rate = kSampleRate);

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
