// The WAV header, note names and numbers, and output files that appear whole or not at all.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "output_file.h"
#include "svg.h"
#include "wav.h"

namespace {

namespace fs = std::filesystem;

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

class OutputFileTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(testing::TempDir()) / ("tvcplay_output_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::size_t entries() const { return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator())); }
  std::string target() const { return (dir_ / "out.bin").string(); }
  fs::path dir_;
};

TEST_F(OutputFileTest, AppearsOnlyWhenPublished) {
  std::ofstream(target()) << "old";
  {
    tvcplay::OutputFile file(target());
    file.write("new", 3);
    file.finish();
    EXPECT_EQ(entries(), 2u);  // the old file and the temporary one
    std::ifstream old(target());
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(old), {}), "old");
    file.publish();
  }
  EXPECT_EQ(entries(), 1u);
  std::ifstream now(target());
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(now), {}), "new");
  EXPECT_NE(fs::status(target()).permissions() & fs::perms::others_read, fs::perms::none)
      << "the published file keeps the temporary file's 0600";
}

TEST_F(OutputFileTest, LeavesNothingWhenAbandoned) {
  {
    tvcplay::OutputFile file(target());
    file.write("half", 4);
  }
  EXPECT_EQ(entries(), 0u);
}

TEST_F(OutputFileTest, RefusesADirectoryAndAMissingOne) {
  EXPECT_THROW(tvcplay::OutputFile(dir_.string()), tvcplay::OutputError);
  EXPECT_THROW(tvcplay::OutputFile((dir_ / "missing" / "out.wav").string()), tvcplay::OutputError);
  EXPECT_EQ(entries(), 0u);
}

}  // namespace
