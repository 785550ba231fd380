// The WAV files tvcplay and tvccas write.
#include "wav.h"

#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <vector>

namespace {

// The first argument counts samples, not bytes: 3 samples of 2 bytes give the 6 in the data size
// and the 42 in the RIFF size.
TEST(WavHeader, IsTheCanonical44Bytes) {
  const std::array<std::uint8_t, 44> expected{
      'R', 'I', 'F', 'F', 42, 0, 0, 0, 'W', 'A', 'V', 'E',  // RIFF size: 36 + 6 data bytes
      'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0,          // PCM, mono
      0x44, 0xAC, 0, 0, 0x88, 0x58, 0x01, 0,                // 44100 Hz, 88200 bytes a second
      2, 0, 16, 0,                                          // block align, bits
      'd', 'a', 't', 'a', 6, 0, 0, 0};
  EXPECT_EQ(tvc::wav_header(3, 44100), expected);
}

// The largest count and the one just above it pin the limit from both sides.
TEST(WavHeader, RefusesWhatTheRiffSizesCannotHold) {
  EXPECT_NO_THROW(tvc::wav_header(tvc::kMaxWavSamples, 44100));
  EXPECT_THROW(tvc::wav_header(tvc::kMaxWavSamples + 1, 44100), std::length_error);
}

TEST(WavFile, SamplesFollowTheHeaderLowByteFirst) {
  // 0x1234 has two different bytes, so swapped bytes would show; the negative values and both
  // extremes check the two's complement form.
  const std::vector<std::int16_t> samples{0, 1, -1, 0x1234, -32768, 32767};
  const std::vector<std::uint8_t> file = tvc::wav_file(samples, 8000);
  const auto header = tvc::wav_header(6, 8000);
  // This has to stop the test on a mismatch, as the comparisons below step 44 bytes into the file.
  ASSERT_EQ(file.size(), 44u + 12u);
  EXPECT_TRUE(std::equal(header.begin(), header.end(), file.begin()));
  const std::vector<std::uint8_t> data(file.begin() + 44, file.end());
  EXPECT_EQ(data, (std::vector<std::uint8_t>{0, 0, 1, 0, 0xFF, 0xFF, 0x34, 0x12, 0x00, 0x80, 0xFF, 0x7F}));
}

}  // namespace
