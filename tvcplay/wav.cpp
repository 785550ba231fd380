/*
 * Builds the 44 header bytes that stand before the samples in a WAV file: wav_header checks the
 * length, then writes the fields in file order through LittleEndian, which keeps the write
 * position.
 */
#include "wav.h"

#include <stdexcept>
#include <string_view>

namespace tvcplay {

namespace {

constexpr int kChannels = 1;
constexpr int kBytesPerSample = 2;

class LittleEndian {
 public:
  explicit LittleEndian(std::array<std::uint8_t, kWavHeaderBytes>& out) : out_(out) {}
  LittleEndian& tag(std::string_view four) {
    for (char c : four) out_[at_++] = static_cast<std::uint8_t>(c);
    return *this;
  }
  LittleEndian& u32(std::uint32_t v) { return bytes(v, 4); }
  LittleEndian& u16(std::uint16_t v) { return bytes(v, 2); }

 private:
  // Puts out the low byte first, so u32(36) gives 24 00 00 00 in hex. Nothing checks at_ against
  // the array's end: the chain in wav_header must add up to exactly 44 bytes.
  LittleEndian& bytes(std::uint32_t v, int count) {
    for (int i = 0; i < count; ++i) out_[at_++] = static_cast<std::uint8_t>(v >> (8 * i));
    return *this;
  }
  std::array<std::uint8_t, kWavHeaderBytes>& out_;
  std::size_t at_ = 0;
};

}  // namespace

std::array<std::uint8_t, kWavHeaderBytes> wav_header(std::int64_t samples, int sample_rate) {
  // Must come before the narrowing below: at the limit, 36 + data_bytes is 4294967294, which still
  // fits 32 bits.
  if (samples < 0 || samples > kMaxWavSamples)
    throw std::length_error("the sound is too long for a WAV file");
  const auto data_bytes = static_cast<std::uint32_t>(samples * kBytesPerSample);
  std::array<std::uint8_t, kWavHeaderBytes> header{};
  LittleEndian(header)
      .tag("RIFF").u32(36 + data_bytes).tag("WAVE")
      .tag("fmt ").u32(16).u16(1 /* PCM */).u16(kChannels)
      .u32(static_cast<std::uint32_t>(sample_rate))
      .u32(static_cast<std::uint32_t>(sample_rate * kChannels * kBytesPerSample))
      .u16(kChannels * kBytesPerSample).u16(8 * kBytesPerSample)
      .tag("data").u32(data_bytes);
  return header;
}

}  // namespace tvcplay
