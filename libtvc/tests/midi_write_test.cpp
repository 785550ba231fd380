// The melody form midi2tvc reads, as tvcmelody writes it and the tests build it.
#include "midi_write.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using tvc::midi::Bytes;

TEST(MelodyFile, IsTheFormMidi2tvcReadsByteForByte) {
  // The track length 31 is 7 bytes of tempo, then 8, 7 and 6 of notes, and 3 of end mark. A rest
  // is the delta time of the next event, so the last rest, 3, stands before the end of track.
  const Bytes expected{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96,  // format 0, one track, 96 ticks
                       'M', 'T', 'r', 'k', 0, 0, 0, 31,
                       0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,           // 500000 us a quarter
                       0x00, 0x90, 60, 100, 24, 60, 0, 10,                 // running status from here on
                       62, 100, 0x81, 16, 62, 0, 0,                        // 144 ticks: 0x81 and 144 - 128
                       64, 100, 48, 64, 0, 3,
                       0xFF, 0x2F, 0x00};
  EXPECT_EQ(tvc::midi::melody_file({{60, 24, 10}, {62, 144, 0}, {64, 48, 3}}, 96, 500000), expected);
}

TEST(MelodyFile, RefusesWhatMidi2tvcWouldMisread) {
  EXPECT_THROW(tvc::midi::melody_file({{60, 24, 0}}, 96, 0x90), std::invalid_argument);  // a tempo byte 0x90
  // A rest has one byte of delta time, so 127 is its limit, as it is for a note number.
  EXPECT_THROW(tvc::midi::melody_file({{60, 24, 128}}, 96, 500000), std::invalid_argument);
  EXPECT_THROW(tvc::midi::melody_file({{128, 24, 0}}, 96, 500000), std::invalid_argument);
}

TEST(MelodyGroup, DurationsUpTo383TakeTwoBytes) {
  // From 128 on, the duration is 0x81 and a second byte of duration - 128: 383 gives 255, and 384
  // would need 256. From 256 on that second byte is above 127, which a standard MIDI reader would
  // take as a delta time that goes on.
  const struct {
    int duration;
    Bytes bytes;
  } cases[] = {{0, {60, 90, 0, 60, 0, 7}},           {127, {60, 90, 127, 60, 0, 7}},
               {128, {60, 90, 0x81, 0, 60, 0, 7}},   {255, {60, 90, 0x81, 127, 60, 0, 7}},
               {256, {60, 90, 0x81, 128, 60, 0, 7}}, {383, {60, 90, 0x81, 255, 60, 0, 7}}};
  for (const auto& c : cases) {
    Bytes out;
    tvc::midi::put_melody_group(out, 60, 90, c.duration, 7);
    EXPECT_EQ(out, c.bytes) << c.duration;
  }
  Bytes out;
  EXPECT_THROW(tvc::midi::put_melody_group(out, 60, 90, 384, 0), std::invalid_argument);
  EXPECT_THROW(tvc::midi::put_melody_group(out, 60, 90, -1, 0), std::invalid_argument);
}

}  // namespace
