/*
 * Makes the tests' melody files and listings, with tvc's own writers producing the group bytes and
 * the listing text. A melody runs from group_bytes through melody, which adds the status byte and
 * the end marker, to track_file, which adds header and length. Listings written by hand are player
 * lines plus data lines, both ended by crlf_lines. Files are read and written through the string
 * functions of run_program.h.
 */
#include "fixture.h"

#include "listing.h"
#include "midi_write.h"
#include "run_program.h"

namespace tvctest {

Bytes group_bytes(const Group& g) {
  Bytes b;
  // Note, velocity and gap are cut to one byte here; only the duration is passed at full width.
  tvc::midi::put_melody_group(b, static_cast<std::uint8_t>(g.note), static_cast<std::uint8_t>(g.velocity), g.ticks,
                              static_cast<std::uint8_t>(g.gap));
  return b;
}

Bytes track_file(const Bytes& track_bytes, std::uint16_t division) {
  tvc::midi::TrackWriter track;
  const Bytes header = tvc::midi::smf(0, division, {track});  // MThd and an empty MTrk
  // The first 18 bytes end just after "MTrk"; the empty track's own length is left out and the
  // real one written in its place.
  Bytes out(header.begin(), header.begin() + 18);
  const auto n = static_cast<std::uint32_t>(track_bytes.size());
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(n >> shift));
  out.insert(out.end(), track_bytes.begin(), track_bytes.end());
  return out;
}

Bytes melody(const std::vector<Group>& groups, const MelodyOptions& options) {
  Bytes track = options.before_note_on;
  // One status byte serves all the groups, since group_bytes writes none. The delta time before it
  // must come from before_note_on, 0x00 by default.
  track.push_back(0x90);
  for (const Group& g : groups) {
    const Bytes b = group_bytes(g);
    track.insert(track.end(), b.begin(), b.end());
  }
  if (options.end_marker) track.insert(track.end(), {0xFF, 0x2F, 0x00});
  return track_file(track, options.division);
}

std::string as_string(const Bytes& b) { return std::string(b.begin(), b.end()); }

// as_string turns the bytes into a std::string, so this calls the string overload and not itself.
void write_file(const std::string& path, const Bytes& bytes) { write_file(path, as_string(bytes)); }

Bytes read_bytes(const std::string& path) {
  const std::string text = read_file(path);
  return Bytes(text.begin(), text.end());
}

std::vector<Group> varied_groups(int n) {
  std::vector<Group> groups;
  for (int k = 0; k < n; ++k) {
    Group g;
    g.note = 31 + (k * 7) % 77;
    g.ticks = (k * 13) % 160;
    g.gap = k % 3 == 0 ? 0 : (k * 11) % 128;
    groups.push_back(g);
  }
  return groups;
}

std::string crlf_lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

std::string player_lines() { return crlf_lines({tvc::kPlayerLines.begin(), tvc::kPlayerLines.end()}); }

std::string player_lines_with(std::size_t index, const std::string& line) {
  std::vector<std::string> lines(tvc::kPlayerLines.begin(), tvc::kPlayerLines.end());
  // at() throws std::out_of_range when index is past the last player line.
  lines.at(index) = line;
  return crlf_lines(lines);
}

std::string listing(const std::vector<std::string>& data_lines) { return player_lines() + crlf_lines(data_lines); }

std::string hour_long_listing() {
  std::vector<tvc::NoteGroup> groups;
  // Notes 60 to 71 in turn, 1275 ticks each without gaps: 892,500 ticks in all.
  for (int i = 0; i < 700; ++i) groups.push_back({60 + i % 12, 1275, 0});
  return tvc::listing_text(groups);
}

std::string expected_listing(const std::vector<Group>& groups) {
  std::vector<tvc::NoteGroup> listed;
  // The values are matched by position: note, ticks, gap. Velocity is left out, so it has no
  // effect on the listing.
  for (const Group& g : groups) listed.push_back({g.note, g.ticks, g.gap});
  return tvc::listing_text(listed);
}

}  // namespace tvctest
