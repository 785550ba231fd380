/*
 * Measures sound from its samples alone. find_tones cuts the signal into 5 ms frames, takes the
 * rms level of each, joins audible frames into tones and runs zero_crossing_frequency over each
 * tone's samples; midi_note_of turns such a frequency into a note number. amplitude_at instead
 * measures one frequency that the caller names.
 */
#include "sound_probe.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tvcplay::test {

namespace {

constexpr double kFrameSeconds = 0.005;
constexpr double kSilentRms = 50.0;
// The player starts every note at VOLUME 4 after one that ends at 6 or 8.
constexpr double kOnsetFall = 0.8;
// An onset is compared with two earlier frames, so the frame after it could still look like a
// fall. A new fall counts from the fifth frame after an onset, 25 ms on.
constexpr int kRefractoryFrames = 4;

}  // namespace

double zero_crossing_frequency(std::span<const std::int16_t> s, int sample_rate) {
  double first = -1, last = -1;
  int crossings = 0;
  for (std::size_t i = 1; i < s.size(); ++i) {
    if (s[i - 1] < 0 && s[i] >= 0) {
      // The crossing is placed on the straight line between the two samples: -100 followed by 300
      // crosses a quarter of the way. The signs differ here, so the divisor is above zero.
      const double t = static_cast<double>(i - 1) + static_cast<double>(-s[i - 1]) / (s[i] - s[i - 1]);
      if (crossings++ == 0) first = t;
      last = t;
    }
  }
  if (crossings < 2) return 0.0;
  return (crossings - 1) * static_cast<double>(sample_rate) / (last - first);
}

double rms(std::span<const std::int16_t> s) {
  if (s.empty()) return 0.0;
  double sum = 0;
  for (std::int16_t v : s) sum += static_cast<double>(v) * v;
  return std::sqrt(sum / static_cast<double>(s.size()));
}

double amplitude_at(std::span<const std::int16_t> s, double frequency, int sample_rate) {
  const double w = 2 * std::numbers::pi * frequency / sample_rate;
  double re = 0, im = 0, window_sum = 0;
  for (std::size_t n = 0; n < s.size(); ++n) {
    const double hann = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(n) / static_cast<double>(s.size()));
    re += hann * s[n] * std::cos(w * static_cast<double>(n));
    im -= hann * s[n] * std::sin(w * static_cast<double>(n));
    window_sum += hann;
  }
  return 2 * std::hypot(re, im) / window_sum;
}

int midi_note_of(double frequency) { return static_cast<int>(std::lround(69 + 12 * std::log2(frequency / 440.0))); }

std::vector<Tone> find_tones(std::span<const std::int16_t> s, int sample_rate) {
  // At 44100 Hz this is 220.5 cut to 220 samples; a last, incomplete frame is not measured.
  const auto frame = static_cast<std::size_t>(kFrameSeconds * sample_rate);
  std::vector<double> level;
  for (std::size_t at = 0; at + frame <= s.size(); at += frame) level.push_back(rms(s.subspan(at, frame)));
  // Tone boundaries as frame indices.
  std::vector<std::pair<std::size_t, std::size_t>> spans;
  int since_onset = 0;
  for (std::size_t i = 0; i < level.size(); ++i, ++since_onset) {
    if (level[i] < kSilentRms) continue;
    const bool after_silence = i == 0 || level[i - 1] < kSilentRms;
    // A fall inside a frame is spread over two steps. With levels 6000, 5000, 4000 neither step is
    // below 0.8 of the one before, but 4000 is below 0.8 * 6000 = 4800.
    const double before = i == 0 ? 0.0 : std::max(level[i - 1], i >= 2 ? level[i - 2] : 0.0);
    // A note starts with a unit at VOLUME 4; a fall into silence is only a tone's end.
    const bool sound_follows = i + 2 < level.size() && level[i + 1] >= kSilentRms && level[i + 2] >= kSilentRms;
    const bool fall = !after_silence && since_onset > kRefractoryFrames && sound_follows && level[i] < kOnsetFall * before;
    if (after_silence || fall) {
      if (fall) spans.back().second = i;
      spans.push_back({i, i + 1});
      since_onset = 0;
    } else {
      spans.back().second = i + 1;
    }
  }
  std::vector<Tone> tones;
  for (auto [begin, end] : spans) {
    // The frames at the edges may hold some of the neighbour; measure inside them.
    const std::size_t inner_begin = end - begin > 2 ? begin + 1 : begin;
    const std::size_t inner_end = end - begin > 2 ? end - 1 : end;
    const double f = zero_crossing_frequency(s.subspan(inner_begin * frame, (inner_end - inner_begin) * frame), sample_rate);
    tones.push_back({static_cast<double>(begin * frame) / sample_rate, static_cast<double>(end * frame) / sample_rate, f});
  }
  return tones;
}

}  // namespace tvcplay::test
