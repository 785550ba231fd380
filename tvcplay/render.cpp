/*
 * Turns the pairs of a listing into a timeline and the timeline into 16-bit samples or the bytes
 * of a WAV file. make_timeline() splits the pairs into segments of constant pitch and volume and
 * adds up their units; render() then walks the segments with one SquareVoice, whose phase carries
 * over from one to the next. Time is kept in whole units and turned into sample numbers by
 * sample_at() alone, so the header's length and the samples agree.
 */
#include "render.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

namespace tvcplay {

namespace {

// Full scale for VOLUME 15, below 1 so that the band-limited square's overshoot
// (about 18 % at its edges) never clips.
constexpr double kHeadroom = 0.8;
constexpr std::size_t kTableSize = 8192;  // samples of one period
constexpr std::size_t kBlockSamples = 4096;

using Table = std::vector<float>;

// One period of a square wave of amplitude 1 holding only the odd harmonics below
// `nyquist`; empty when even the fundamental is above it.
Table band_limited_square(double frequency, double nyquist) {
  Table table;
  if (frequency <= 0.0 || frequency >= nyquist) return table;
  std::vector<double> sine(kTableSize);
  for (std::size_t n = 0; n < kTableSize; ++n)
    sine[n] = std::sin(2.0 * std::numbers::pi * static_cast<double>(n) / kTableSize);
  std::vector<double> sum(kTableSize, 0.0);
  // Adds the Fourier series of a square wave, odd harmonics weighted 4/(pi k). At 44100 Hz a 5000
  // Hz tone keeps the harmonics at 5000 and 15000 Hz and drops 25000 Hz. The second condition
  // keeps k below half the table size, the most the table can represent.
  for (std::size_t k = 1; k * frequency < nyquist && 2 * k < kTableSize; k += 2) {
    const double weight = 4.0 / (std::numbers::pi * static_cast<double>(k));
    // The k-th harmonic is the same sine read k entries at a time, wrapped at the period, so sin()
    // is not called again.
    for (std::size_t n = 0; n < kTableSize; ++n) sum[n] += weight * sine[(k * n) % kTableSize];
  }
  table.assign(sum.begin(), sum.end());
  return table;
}

// The tone generator: one phase that runs on across segments, as the TVC's divider does
// when only the volume changes, and a table per pitch, made the first time it plays.
class SquareVoice {
 public:
  explicit SquareVoice(int sample_rate) : sample_rate_(sample_rate) {}

  // Must be called before next(), which reads the table through table_. The phase is left alone,
  // so a change of volume at the same pitch makes no jump in the wave.
  void set_pitch(int pitch) {
    auto found = tables_.find(pitch);
    if (found == tables_.end())
      found = tables_.emplace(pitch, band_limited_square(tvc::pitch_frequency(pitch), sample_rate_ / 2.0)).first;
    // Pointers to map elements stay valid when later pitches are inserted.
    table_ = &found->second;
    step_ = tvc::pitch_frequency(pitch) / sample_rate_;
  }

  double next(double amplitude) {
    if (table_->empty() || amplitude == 0.0) {
      phase_ = 0.0;  // a stopped oscillator starts afresh
      return 0.0;
    }
    const Table& table = *table_;
    const double position = phase_ * kTableSize;
    const auto index = static_cast<std::size_t>(position);
    const double fraction = position - static_cast<double>(index);
    // Interpolates between neighbouring entries; after the last one the neighbour is entry 0, as
    // the table holds one period.
    const double value = table[index] + fraction * (table[(index + 1) % kTableSize] - table[index]);
    phase_ += step_;
    // Keeps the phase in 0 to 1, so that the index stays inside the table.
    phase_ -= std::floor(phase_);
    return amplitude * value;
  }

 private:
  int sample_rate_;
  std::map<int, Table> tables_;
  const Table* table_ = nullptr;
  double step_ = 0.0;
  double phase_ = 0.0;
};

// Clamped before scaling, so the result stays within -32767 to 32767 and the cast cannot overflow.
std::int16_t to_pcm(double value) {
  return static_cast<std::int16_t>(std::lround(std::clamp(value, -1.0, 1.0) * 32767.0));
}

}  // namespace

Timeline make_timeline(const std::vector<tvc::Pair>& pairs) {
  Timeline timeline;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    const tvc::Pair& pair = pairs[i];
    int units = 0;
    for (const tvc::Segment& segment : tvc::pair_segments(pair.pitch, pair.duration, tvc::place_of(i, pairs.size()))) {
      timeline.segments.push_back(segment);
      units += segment.units;
    }
    // total_units does not yet include this pair, so it is the pair's start.
    const Sound sound{pair.pitch, pair.duration, timeline.total_units, units, pair.file_line};
    timeline.sounds.push_back(sound);
    timeline.total_units += units;
    (sound.is_rest() ? timeline.rests : timeline.notes) += 1;
  }
  return timeline;
}

double units_to_seconds(long long units) { return static_cast<double>(units) * tvc::kUnitSeconds; }

// Rounds a time counted from the start of the melody, so rounding errors do not add up from
// segment to segment.
std::int64_t sample_at(long long units, int sample_rate) {
  return std::llround(units_to_seconds(units) * sample_rate);
}

void render(const Timeline& timeline, const SampleSink& sink, int sample_rate) {
  SquareVoice voice(sample_rate);
  std::vector<std::int16_t> block;
  block.reserve(kBlockSamples);
  long long units = 0;
  for (const tvc::Segment& segment : timeline.segments) {
    // Equals the end of the segment before, so segments meet with no gap or overlap.
    const std::int64_t begin = sample_at(units, sample_rate);
    units += segment.units;
    const std::int64_t end = sample_at(units, sample_rate);
    const double amplitude = kHeadroom * tvc::volume_amplitude(segment.volume);
    voice.set_pitch(segment.pitch);
    for (std::int64_t n = begin; n < end; ++n) {
      block.push_back(to_pcm(voice.next(amplitude)));
      // With 10000 samples the sink gets blocks of 4096, 4096 and 1808. The block is reused, so a
      // sink must take what it needs before it returns.
      if (block.size() == kBlockSamples) {
        sink(block);
        block.clear();
      }
    }
  }
  if (!block.empty()) sink(block);
}

std::array<std::uint8_t, tvc::kWavHeaderBytes> wav_header_of(const Timeline& timeline) {
  return tvc::wav_header(sample_at(timeline.total_units), kSampleRate);
}

// Gives the data alone; the caller writes wav_header_of() first. The bytes passed to the sink are
// overwritten by the next block.
void render_wav_samples(const Timeline& timeline, const ByteSink& sink) {
  std::vector<std::uint8_t> bytes;
  render(timeline, [&](std::span<const std::int16_t> samples) {
    bytes.clear();
    tvc::append_wav_samples(bytes, samples);
    sink(bytes);
  });
}

}  // namespace tvcplay
