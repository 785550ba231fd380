// Reading back the WAV files the programs write.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tvctest {

struct Wav {
  int sample_rate = 0;
  std::vector<std::int16_t> samples;
};

// A 16-bit mono PCM file with the canonical 44-byte header and sizes that match the
// file; throws std::runtime_error naming what is wrong otherwise.
Wav parse_wav(std::string_view bytes);
Wav read_wav(const std::string& path);

}  // namespace tvctest
