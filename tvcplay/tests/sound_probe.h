// Measuring rendered sound in the tests: frequencies, levels, tones.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tvcplay::test {

// Frequency from the first to the last rising zero crossing; 0 with fewer than two.
double zero_crossing_frequency(std::span<const std::int16_t> samples, int sample_rate);
double rms(std::span<const std::int16_t> samples);
// Amplitude of the sinusoid at `frequency` (Hann-windowed Goertzel).
double amplitude_at(std::span<const std::int16_t> samples, double frequency, int sample_rate);
// The nearest equal-tempered MIDI note of a frequency, A4 = 440 Hz.
int midi_note_of(double frequency);

// A stretch of sound found in a rendering, in seconds.
struct Tone {
  double start;
  double end;
  double frequency;
};
// Finds the tones without knowing the melody: silence separates them, and so does the
// fall in level where the player starts a note quieter than the one before ends.
std::vector<Tone> find_tones(std::span<const std::int16_t> samples, int sample_rate);

}  // namespace tvcplay::test
