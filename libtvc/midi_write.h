// Writing Standard MIDI Files: test fixtures, and tvcmelody's output.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace tvc::midi {

using Bytes = std::vector<std::uint8_t>;

// Appends ticks as a variable-length quantity.
void put_vlq(Bytes& out, std::uint32_t ticks);

// The events of one track chunk, written in order. Each event call takes the delta
// time before it. Status bytes are written as given, so a test can use running status
// by calling raw() without a status byte.
class TrackWriter {
 public:
  TrackWriter& raw(std::uint32_t delta, std::initializer_list<std::uint8_t> event);
  TrackWriter& raw(std::uint32_t delta, const Bytes& event);
  TrackWriter& note_on(std::uint32_t delta, int channel, int note, int velocity);
  TrackWriter& note_off(std::uint32_t delta, int channel, int note, int velocity = 0);
  TrackWriter& program(std::uint32_t delta, int channel, int program);
  TrackWriter& meta(std::uint32_t delta, std::uint8_t type, const Bytes& data);
  TrackWriter& text(std::uint32_t delta, std::uint8_t type, std::string_view text);
  TrackWriter& tempo(std::uint32_t delta, std::uint32_t microseconds_per_quarter);
  TrackWriter& sysex(std::uint32_t delta, const Bytes& data);  // F0, length, data
  TrackWriter& end_of_track(std::uint32_t delta = 0);
  // The bytes of the events, without the chunk header.
  const Bytes& events() const { return events_; }
  // "MTrk", the length, the events.
  Bytes chunk() const;

 private:
  Bytes events_;
};

// "MThd" with length 6, format, track count and division, then the track chunks.
Bytes smf(std::uint16_t format, std::uint16_t division, const std::vector<TrackWriter>& tracks);

// One note of the melody form that midi2tvc reads.
struct MelodyNote {
  std::uint8_t note;
  std::uint8_t duration;  // ticks from note-on to release, 0 to 255
  std::uint8_t gap;       // ticks from release to the next note-on, 0 to 127
};

// One note group as midi2tvc reads it after the 0x90 that starts the notes (running
// status): note, velocity, duration, the note again, velocity 0, gap. A duration of 128
// to 383 takes two bytes, 0x81 and duration - 128; below 256 that is its
// variable-length quantity.
void put_melody_group(Bytes& out, std::uint8_t note, std::uint8_t velocity, int duration, std::uint8_t gap);

// A format 0 file in exactly the form midi2tvc reads: header (14 bytes), track header
// (8 bytes), a tempo event that holds no 0x90 byte, then 0x90 and the running-status
// groups note, velocity, duration (one byte, or 0x81 and a byte from 128 on), note, 0,
// gap, and the end-of-track event. The caller keeps tempo free of 0x90 bytes.
Bytes melody_file(const std::vector<MelodyNote>& notes, std::uint16_t division,
                  std::uint32_t microseconds_per_quarter, std::uint8_t velocity = 100);

}  // namespace tvc::midi
