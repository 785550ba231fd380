// The test inputs every suite builds: melody files in the form midi2tvc reads, from
// note groups, and listings, the one each melody must give or one written line by line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tvctest {

using Bytes = std::vector<std::uint8_t>;

// One note group as midi2tvc reads it: note, velocity, duration, release note and
// velocity, gap. A duration from 128 to 383 is written as 0x81 and (duration - 128).
struct Group {
  int note = 60;
  int ticks = 24;
  int gap = 0;
  int velocity = 100;
};

struct MelodyOptions {
  bool end_marker = true;
  Bytes before_note_on{0x00};  // the track's bytes before the 0x90 that starts the notes
  std::uint16_t division = 96;
};

// The bytes of one group (no status byte: running status).
Bytes group_bytes(const Group& g);
// A whole file: 22 header bytes, the bytes before the note-on, 0x90, the groups, the
// end-of-track event.
Bytes melody(const std::vector<Group>& groups, const MelodyOptions& options = {});
// A file of the 22 header bytes followed by these track bytes as they stand.
Bytes track_file(const Bytes& track_bytes, std::uint16_t division = 96);
std::string as_string(const Bytes& b);
void write_file(const std::string& path, const Bytes& bytes);
Bytes read_bytes(const std::string& path);

// n groups with varied notes, durations and gaps, rests included.
std::vector<Group> varied_groups(int n);

// The listing midi2tvc writes for these groups: player lines, data lines of at most
// 20 groups and 250 characters, and the end pair on a numbered line.
std::string expected_listing(const std::vector<Group>& groups);

// The lines, each ended by CR LF.
std::string crlf_lines(const std::vector<std::string>& lines);
// The eight player lines with their CR LF.
std::string player_lines();
// The player lines with the one at `index` (from 0) replaced by `line`.
std::string player_lines_with(std::size_t index, const std::string& line);
// The player lines, then these data lines, each with CR LF.
std::string listing(const std::vector<std::string>& data_lines);
// About an hour of sound, hundreds of megabytes of WAV: for a run interrupted while it
// writes that.
std::string hour_long_listing();

}  // namespace tvctest
