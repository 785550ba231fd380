// The tape's sound: every cycle a high half and a low half of a square wave.
#include <cmath>

#include "tape.h"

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
  const Bytes& samples() const { return samples_; }

 private:
  void level(std::int16_t value, int count) {
    const auto word = static_cast<std::uint16_t>(value);
    for (int i = 0; i < count; ++i) {
      samples_.push_back(static_cast<std::uint8_t>(word & 0xFF));
      samples_.push_back(static_cast<std::uint8_t>(word >> 8));
    }
  }
  Bytes samples_;
};

void put_le(Bytes& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void put_tag(Bytes& out, const char (&tag)[5]) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(tag[i]));
}

inline constexpr std::uint32_t kWavHeaderBytes = 44;
inline constexpr std::uint32_t kBytesPerSample = 2;

Bytes wav_file(const Bytes& samples) {
  const auto data_bytes = static_cast<std::uint32_t>(samples.size());
  Bytes out;
  out.reserve(kWavHeaderBytes + data_bytes);
  put_tag(out, "RIFF");
  put_le(out, kWavHeaderBytes - 8 + data_bytes, 4);
  put_tag(out, "WAVE");
  put_tag(out, "fmt ");
  put_le(out, 16, 4);                                 // the PCM format chunk's size
  put_le(out, 1, 2);                                  // PCM
  put_le(out, 1, 2);                                  // mono
  put_le(out, kTapeSampleRate, 4);
  put_le(out, kTapeSampleRate * kBytesPerSample, 4);  // bytes per second
  put_le(out, kBytesPerSample, 2);                    // bytes per frame
  put_le(out, 16, 2);                                 // bits per sample
  put_tag(out, "data");
  put_le(out, data_bytes, 4);
  out.insert(out.end(), samples.begin(), samples.end());
  return out;
}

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
  return wav_file(tape.samples());
}

double wav_seconds(const Bytes& wav) {
  return static_cast<double>(wav.size() - kWavHeaderBytes) / (kBytesPerSample * kTapeSampleRate);
}

}  // namespace tvccas
