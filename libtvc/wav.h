// 16-bit mono PCM WAV files with the canonical 44-byte header: tvcplay's renderings and
// tvccas's tape audio.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace tvc {

inline constexpr std::size_t kWavHeaderBytes = 44;
inline constexpr std::size_t kWavBytesPerSample = 2;
// The RIFF sizes are 32-bit: a sound longer than this does not fit a WAV file.
inline constexpr std::int64_t kMaxWavSamples = (0xFFFFFFFFLL - 36) / 2;

// Throws std::length_error when `samples` is over kMaxWavSamples.
std::array<std::uint8_t, kWavHeaderBytes> wav_header(std::int64_t samples, int sample_rate);
// Appends the samples as the file holds them, little-endian whatever the host.
void append_wav_samples(std::vector<std::uint8_t>& out, std::span<const std::int16_t> samples);
// The header and the samples.
std::vector<std::uint8_t> wav_file(std::span<const std::int16_t> samples, int sample_rate);

}  // namespace tvc
