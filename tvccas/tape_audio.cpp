// The tape's sound: every cycle a high half and a low half of a square wave.
#include <cmath>

#include "tape.h"
#include "wav.h"

namespace tvccas {

namespace {

inline constexpr double kZ80ClockHz = 3125000.0;
inline constexpr std::int16_t kLevel = 24000;
inline constexpr int kPreSoundLead = 10240;  // before the header block
inline constexpr int kPreSoundData = 5120;   // before the data block
inline constexpr int kPreSoundTail = 5;      // after each block
inline constexpr double kLeadSilence = 2.0;
inline constexpr double kGapSilence = 1.0;
inline constexpr double kTailSilence = 2.0;

// Each whole cycle is rounded to the same number of samples every time: a sample of
// jitter between pre-sound cycles upsets the loader's calibration.
constexpr int cycle_samples(double half_cycle_clocks) {
  return static_cast<int>(2 * half_cycle_clocks * kTapeSampleRate / kZ80ClockHz + 0.5);
}

inline constexpr int kPreSoundCycle = cycle_samples(729.5);  // 2142 Hz
inline constexpr int kSyncCycle = cycle_samples(1145);       // 1365 Hz
inline constexpr int kZeroCycle = cycle_samples(857.6);      // 1822 Hz
inline constexpr int kOneCycle = cycle_samples(601.5);       // 2598 Hz
static_assert(kPreSoundCycle == 21 && kSyncCycle == 32 && kZeroCycle == 24 && kOneCycle == 17);

class Tape {
 public:
  void silence(double seconds) {
    level(0, static_cast<int>(std::lround(seconds * kTapeSampleRate)));
  }
  void cycles(int samples_per_cycle, int count) {
    for (int i = 0; i < count; ++i) {
      const int high = (samples_per_cycle + 1) / 2;
      level(kLevel, high);
      level(-kLevel, samples_per_cycle - high);
    }
  }
  // The ROM's framing of a block: sync, its bytes least significant bit first, a short tail.
  void block(const Bytes& bytes) {
    cycles(kSyncCycle, 1);
    for (std::uint8_t byte : bytes) {
      for (int bit = 0; bit < 8; ++bit) cycles((byte >> bit) & 1 ? kOneCycle : kZeroCycle, 1);
    }
    cycles(kPreSoundCycle, kPreSoundTail);
  }
  const std::vector<std::int16_t>& samples() const { return samples_; }

 private:
  void level(std::int16_t value, int count) { samples_.insert(samples_.end(), static_cast<std::size_t>(count), value); }
  std::vector<std::int16_t> samples_;
};

}  // namespace

Bytes tape_wav(const TapeBlocks& blocks) {
  Tape tape;
  tape.silence(kLeadSilence);
  tape.cycles(kPreSoundCycle, kPreSoundLead);
  tape.block(blocks.header);
  tape.silence(kGapSilence);
  tape.cycles(kPreSoundCycle, kPreSoundData);
  tape.block(blocks.data);
  tape.silence(kTailSilence);
  return tvc::wav_file(tape.samples(), kTapeSampleRate);
}

double wav_seconds(const Bytes& wav) {
  return static_cast<double>(wav.size() - tvc::kWavHeaderBytes) / (tvc::kWavBytesPerSample * kTapeSampleRate);
}

}  // namespace tvccas
