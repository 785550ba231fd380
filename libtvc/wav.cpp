/*
 * Builds a WAV file in memory, the header first and then the samples. The sample count must be
 * known before the header is made, since both of its size fields come from it.
 */
#include "wav.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>

#include "little_endian.h"

namespace tvc {

namespace {

constexpr int kChannels = 1;

void put_tag(std::vector<std::uint8_t>& out, std::string_view four) { out.insert(out.end(), four.begin(), four.end()); }

}  // namespace

std::array<std::uint8_t, kWavHeaderBytes> wav_header(std::int64_t samples, int sample_rate) {
  // Checked before the narrowing below: at the limit of 2147483629 samples, 36 + data_bytes is
  // 4294967294, which still fits 32 bits.
  if (samples < 0 || samples > kMaxWavSamples)
    throw std::length_error("the sound is too long for a WAV file");
  const auto data_bytes = static_cast<std::uint32_t>(samples * kWavBytesPerSample);
  const auto rate = static_cast<std::uint32_t>(sample_rate);
  std::vector<std::uint8_t> out;
  put_tag(out, "RIFF");
  // Counts what follows this field: the header's other 36 bytes and the data.
  put_le32(out, 36 + data_bytes);
  put_tag(out, "WAVE");
  put_tag(out, "fmt ");
  put_le32(out, 16);  // the PCM format chunk's size
  put_le16(out, 1);   // PCM
  put_le16(out, kChannels);
  put_le32(out, rate);
  put_le32(out, rate * kChannels * kWavBytesPerSample);  // bytes a second
  put_le16(out, kChannels * kWavBytesPerSample);         // bytes a frame
  put_le16(out, 8 * kWavBytesPerSample);                 // bits a sample
  put_tag(out, "data");
  put_le32(out, data_bytes);
  // The fields above must add up to exactly kWavHeaderBytes, as the copy checks no bound.
  std::array<std::uint8_t, kWavHeaderBytes> header{};
  std::copy(out.begin(), out.end(), header.begin());
  return header;
}

void append_wav_samples(std::vector<std::uint8_t>& out, std::span<const std::int16_t> samples) {
  // The cast keeps the bit pattern: -2 becomes FFFEh, stored as FE FF.
  for (std::int16_t sample : samples) put_le16(out, static_cast<std::uint16_t>(sample));
}

std::vector<std::uint8_t> wav_file(std::span<const std::int16_t> samples, int sample_rate) {
  const auto header = wav_header(static_cast<std::int64_t>(samples.size()), sample_rate);
  std::vector<std::uint8_t> out(header.begin(), header.end());
  out.reserve(kWavHeaderBytes + samples.size() * kWavBytesPerSample);
  append_wav_samples(out, samples);
  return out;
}

}  // namespace tvc
