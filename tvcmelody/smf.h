// Reading Standard MIDI Files as real collections hold them.
//
// The reader takes formats 0, 1 and 2 with a ticks-per-quarter or an SMPTE division,
// running status (also across meta and sysex events, as many writers use it), note-off
// as 0x80 or as note-on with velocity 0, and meta and sysex events of any length.
// Chunks of unknown type are skipped. The small defects that players read past are
// read past too, each with a warning naming its byte offset: a file inside a RIFF
// "RMID" file or behind a 128-byte MacBinary header, a track without its end-of-track
// event (ended at its chunk's end, before an event cut off there), a header whose
// track count is not the file's, a format 0 file of more than one track, a last chunk
// that runs past the end of the file, and bytes after the last chunk. Anything else
// that does not fit the format stops it with an SmfError naming the byte offset and
// what was expected there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "read_file.h"

namespace tvcmelody {

using Bytes = std::vector<std::uint8_t>;

class SmfError : public std::runtime_error {
 public:
  SmfError(std::size_t offset, const std::string& message);
  std::size_t offset() const { return offset_; }

 private:
  std::size_t offset_;
};

// Runs action, a reading of the song named `song`, and names the song in its errors: the
// reader's message tells where in the file, not which file.
template <typename Action>
void naming_the_song(const std::string& song, Action action) {
  try {
    action();
  } catch (const SmfError& e) {
    throw std::runtime_error(song + ": " + e.what());
  }
}

// A channel message: note-off, note-on, aftertouch, controller, program change,
// channel pressure or pitch bend.
struct ChannelEvent {
  std::uint64_t tick;    // absolute, from the start of the track
  std::uint8_t kind;     // the high nibble of the status: 0x80 to 0xE0
  std::uint8_t channel;  // 0 to 15
  std::uint8_t data1;
  std::uint8_t data2;  // 0 for the one-byte messages (0xC0, 0xD0)

  bool is_note_on() const { return kind == 0x90 && data2 != 0; }
  bool is_note_off() const { return kind == 0x80 || (kind == 0x90 && data2 == 0); }
};

struct MetaEvent {
  std::uint64_t tick;
  std::uint8_t type;
  Bytes data;
};

struct Track {
  std::vector<ChannelEvent> channel_events;  // in file order
  std::vector<MetaEvent> meta_events;        // in file order, end of track excluded
  std::uint64_t end_tick = 0;                // the tick of the end-of-track event
  bool has_end_of_track = false;
};

// A defect read past: "byte N (0xN): message" as text().
struct SmfWarning {
  std::size_t offset;
  std::string message;
  std::string text() const;
};

struct Smf {
  int format = 0;
  // Ticks per quarter note. In SMPTE time, the ticks of a quarter note at the file's
  // first tempo (120 quarter notes a minute without one): what bars and beats count.
  int division = 0;
  // SMPTE time: frames a second times ticks a frame, which tempo events do not change.
  // 0 for a division in ticks per quarter note.
  double ticks_per_second = 0;
  std::vector<Track> tracks;
  std::vector<SmfWarning> warnings;  // in the order of the file
};

// Meta event types the tool looks at.
inline constexpr std::uint8_t kMetaTrackName = 0x03;
inline constexpr std::uint8_t kMetaEndOfTrack = 0x2F;
inline constexpr std::uint8_t kMetaTempo = 0x51;
inline constexpr std::uint8_t kMetaTimeSignature = 0x58;

using tvc::kMaxMidiFileBytes;

// Parses a whole file held in memory. Throws SmfError.
Smf parse_smf(const Bytes& bytes);
// Reads a file and parses it; a file that cannot be read throws std::runtime_error.
Smf read_smf(const std::string& path);

}  // namespace tvcmelody
