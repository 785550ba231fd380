// The WAV header, note names and numbers.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <iterator>
#include <string>

#include "svg.h"
#include "wav.h"

namespace {


TEST(WavHeader, IsTheCanonical44Bytes) {
  const std::array<std::uint8_t, 44> expected{
      'R', 'I', 'F', 'F', 42, 0, 0, 0, 'W', 'A', 'V', 'E',  // RIFF size: 36 + 6 data bytes
      'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0,          // PCM, mono
      0x44, 0xAC, 0, 0, 0x88, 0x58, 0x01, 0,                // 44100 Hz, 88200 bytes a second
      2, 0, 16, 0,                                          // block align, bits
      'd', 'a', 't', 'a', 6, 0, 0, 0};
  EXPECT_EQ(tvcplay::wav_header(3, 44100), expected);
}

TEST(WavHeader, RefusesWhatTheRiffSizesCannotHold) {
  EXPECT_NO_THROW(tvcplay::wav_header(tvcplay::kMaxWavSamples, 44100));
  EXPECT_THROW(tvcplay::wav_header(tvcplay::kMaxWavSamples + 1, 44100), std::length_error);
}

TEST(Notes, EveryTableNoteMapsBackToItself) {
  for (int note = tvc::kLowestNote; note <= tvc::kHighestNote; ++note)
    EXPECT_EQ(tvcplay::nearest_midi_note(tvc::pitch_for_note(note)), note);
  EXPECT_EQ(tvcplay::nearest_midi_note(4094), 127);  // far above the highest MIDI note
}

TEST(Notes, Names) {
  EXPECT_EQ(tvcplay::note_name(60), "C4");
  EXPECT_EQ(tvcplay::note_name(61), "C#4");
  EXPECT_EQ(tvcplay::note_name(21), "A0");
  EXPECT_EQ(tvcplay::note_name(0), "C-1");
  EXPECT_EQ(tvcplay::note_name(107), "B7");
}

}  // namespace
