// The canonical 44-byte header of a 16-bit mono PCM WAV file.
#pragma once

#include <array>
#include <cstdint>

namespace tvcplay {

inline constexpr std::size_t kWavHeaderBytes = 44;
// The RIFF sizes are 32-bit: a rendering longer than this does not fit a WAV file.
inline constexpr std::int64_t kMaxWavSamples = (0xFFFFFFFFLL - 36) / 2;

// Throws std::length_error when `samples` is over kMaxWavSamples.
std::array<std::uint8_t, kWavHeaderBytes> wav_header(std::int64_t samples, int sample_rate);

}  // namespace tvcplay
