/*
 * Builds melody files byte by byte from note groups, and the listing text those same groups must
 * give. For a file, melody joins the bytes of each group behind a single 0x90 and track_file puts
 * the header and the track length in front. For a listing, expected_listing breaks the lines in
 * its own loop and takes the player lines, pitch codes and first line number from tvc.
 */
#include "fixture.h"

#include "listing.h"
#include "midi_write.h"
#include "tvc_model.h"

namespace tvctest {

Bytes group_bytes(const Group& g) {
  Bytes b{static_cast<std::uint8_t>(g.note), static_cast<std::uint8_t>(g.velocity)};
  // Durations from 128 up take two bytes, 0x81 standing for the first 128: 159 becomes 0x81, 0x1F.
  // From 384 up the second byte would no longer fit in eight bits.
  if (g.ticks >= 128) {
    b.push_back(0x81);
    b.push_back(static_cast<std::uint8_t>(g.ticks - 128));
  } else {
    b.push_back(static_cast<std::uint8_t>(g.ticks));
  }
  b.push_back(static_cast<std::uint8_t>(g.note));
  b.push_back(0);
  b.push_back(static_cast<std::uint8_t>(g.gap));
  return b;
}

Bytes track_file(const Bytes& track_bytes, std::uint16_t division) {
  tvc::midi::TrackWriter track;
  const Bytes header = tvc::midi::smf(0, division, {track});  // MThd and an empty MTrk
  // Keeps the 14-byte MThd chunk and the four letters "MTrk"; the length after them counts the
  // empty track, so it is replaced below.
  Bytes out(header.begin(), header.begin() + 18);
  const auto n = static_cast<std::uint32_t>(track_bytes.size());
  // The length goes out high byte first: 300 becomes 00 00 01 2C.
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(n >> shift));
  out.insert(out.end(), track_bytes.begin(), track_bytes.end());
  return out;
}

Bytes melody(const std::vector<Group>& groups, const MelodyOptions& options) {
  Bytes track = options.before_note_on;
  track.push_back(0x90);
  for (const Group& g : groups) {
    const Bytes b = group_bytes(g);
    track.insert(track.end(), b.begin(), b.end());
  }
  if (options.end_marker) track.insert(track.end(), {0xFF, 0x2F, 0x00});
  return track_file(track, options.division);
}

std::string as_string(const Bytes& b) { return std::string(b.begin(), b.end()); }

std::vector<Group> varied_groups(int n) {
  std::vector<Group> groups;
  for (int k = 0; k < n; ++k) {
    Group g;
    g.note = 31 + (k * 7) % 77;
    g.ticks = (k * 13) % 160;
    // Every third group has no gap; the others stay below 128, so that a gap fits in one byte.
    g.gap = k % 3 == 0 ? 0 : (k * 11) % 128;
    groups.push_back(g);
  }
  return groups;
}

std::string player_lines() {
  std::string out;
  for (std::string_view line : tvc::kPlayerLines) out.append(line).append("\r\n");
  return out;
}

namespace {

int pitch_code(int note) {
  return note >= tvc::kLowestNote && note <= tvc::kHighestNote ? tvc::pitch_for_note(note)
                                                                : tvc::kRestPitch;
}

std::string group_entry(const Group& g) {
  // Five ticks make one unit and the remainder is dropped: 24 ticks give 4, and a gap of 11 adds
  // ",4095,2".
  std::string e = std::to_string(pitch_code(g.note)) + "," + std::to_string(g.ticks / 5);
  if (g.gap != 0) e += ",4095," + std::to_string(g.gap / 5);
  return e;
}

}  // namespace

std::string expected_listing(const std::vector<Group>& groups) {
  std::string out = player_lines();
  std::string line;
  // An empty line means that none is open, which is why begin_line runs only then.
  int number = tvc::kFirstDataLine, on_line = 0;
  auto begin_line = [&] {
    line = std::to_string(number) + " data ";
    number += 10;
  };
  for (const Group& g : groups) {
    if (line.empty()) begin_line();
    line += group_entry(g);
    if (++on_line < 20 && line.size() <= 233) {
      line += ",";
    } else {
      out += line + "\r\n";
      line.clear();
      on_line = 0;
    }
  }
  // Without an open line (no groups, or the last one filled its line) the end pair gets a number
  // of its own; otherwise it follows the comma already written.
  if (line.empty()) begin_line();
  return out + line + "-1,-1\r\n";
}

}  // namespace tvctest
