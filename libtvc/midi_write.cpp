/*
 * Builds Standard MIDI File bytes in memory. TrackWriter appends each event behind its delta time
 * to one growing buffer, with raw() as the point every event call ends in, and smf() wraps the
 * finished tracks in chunks behind a header. The end-of-track event is not added automatically, so
 * a caller writes it last. melody_file() uses the same writer for the tempo but lays out its notes
 * as one running-status block.
 */
#include "midi_write.h"

#include <algorithm>
#include <stdexcept>

namespace tvc::midi {

namespace {

void put_be32(Bytes& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void put_be16(Bytes& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}

void put_tag(Bytes& out, std::string_view tag) { out.insert(out.end(), tag.begin(), tag.end()); }

// Only the low four bits of the channel count, so 16 wraps to 0 and cannot alter the event kind.
std::uint8_t channel_status(std::uint8_t kind, int channel) {
  return static_cast<std::uint8_t>(kind | (channel & 0x0F));
}

}  // namespace

// Splits the value into 7-bit groups, lowest first, then writes them in reverse with the top bit
// set on all but the last: 200 becomes 0x81 0x48.
void put_vlq(Bytes& out, std::uint32_t ticks) {
  // Five groups of 7 bits hold any 32-bit value.
  std::uint8_t groups[5];
  int n = 0;
  // The body runs once even for 0, which must still give one byte.
  do {
    groups[n++] = static_cast<std::uint8_t>(ticks & 0x7F);
    ticks >>= 7;
  } while (ticks != 0);
  while (n > 1) out.push_back(static_cast<std::uint8_t>(groups[--n] | 0x80));
  out.push_back(groups[0]);
}

TrackWriter& TrackWriter::raw(std::uint32_t delta, std::initializer_list<std::uint8_t> event) {
  return raw(delta, Bytes(event));
}

TrackWriter& TrackWriter::raw(std::uint32_t delta, const Bytes& event) {
  put_vlq(events_, delta);
  events_.insert(events_.end(), event.begin(), event.end());
  return *this;
}

TrackWriter& TrackWriter::note_on(std::uint32_t delta, int channel, int note, int velocity) {
  return raw(delta, {channel_status(0x90, channel), static_cast<std::uint8_t>(note),
                     static_cast<std::uint8_t>(velocity)});
}

TrackWriter& TrackWriter::note_off(std::uint32_t delta, int channel, int note, int velocity) {
  return raw(delta, {channel_status(0x80, channel), static_cast<std::uint8_t>(note),
                     static_cast<std::uint8_t>(velocity)});
}

TrackWriter& TrackWriter::program(std::uint32_t delta, int channel, int program) {
  return raw(delta, {channel_status(0xC0, channel), static_cast<std::uint8_t>(program)});
}

TrackWriter& TrackWriter::meta(std::uint32_t delta, std::uint8_t type, const Bytes& data) {
  Bytes event{0xFF, type};
  put_vlq(event, static_cast<std::uint32_t>(data.size()));
  event.insert(event.end(), data.begin(), data.end());
  return raw(delta, event);
}

TrackWriter& TrackWriter::text(std::uint32_t delta, std::uint8_t type, std::string_view text) {
  return meta(delta, type, Bytes(text.begin(), text.end()));
}

// The tempo is three bytes, high byte first: 500000 gives 07 A1 20. Bits above the 24th are
// dropped.
TrackWriter& TrackWriter::tempo(std::uint32_t delta, std::uint32_t microseconds_per_quarter) {
  return meta(delta, 0x51,
              {static_cast<std::uint8_t>(microseconds_per_quarter >> 16),
               static_cast<std::uint8_t>(microseconds_per_quarter >> 8),
               static_cast<std::uint8_t>(microseconds_per_quarter)});
}

TrackWriter& TrackWriter::sysex(std::uint32_t delta, const Bytes& data) {
  Bytes event{0xF0};
  put_vlq(event, static_cast<std::uint32_t>(data.size()));
  event.insert(event.end(), data.begin(), data.end());
  return raw(delta, event);
}

TrackWriter& TrackWriter::end_of_track(std::uint32_t delta) { return raw(delta, {0xFF, 0x2F, 0x00}); }

Bytes TrackWriter::chunk() const {
  Bytes out;
  put_tag(out, "MTrk");
  put_be32(out, static_cast<std::uint32_t>(events_.size()));
  out.insert(out.end(), events_.begin(), events_.end());
  return out;
}

Bytes smf(std::uint16_t format, std::uint16_t division, const std::vector<TrackWriter>& tracks) {
  Bytes out;
  put_tag(out, "MThd");
  put_be32(out, 6);
  put_be16(out, format);
  put_be16(out, static_cast<std::uint16_t>(tracks.size()));
  put_be16(out, division);
  for (const TrackWriter& t : tracks) {
    const Bytes c = t.chunk();
    out.insert(out.end(), c.begin(), c.end());
  }
  return out;
}

void put_melody_group(Bytes& out, std::uint8_t note, std::uint8_t velocity, int duration, std::uint8_t gap) {
  // Checked before the first push, so a refused duration leaves out unchanged. 383 is 128 plus the
  // largest byte, 255.
  if (duration < 0 || duration > 383) throw std::invalid_argument("a duration midi2tvc cannot read");
  out.push_back(note);
  out.push_back(velocity);
  if (duration >= 128) out.push_back(0x81);
  out.push_back(static_cast<std::uint8_t>(duration >= 128 ? duration - 128 : duration));
  out.push_back(note);
  out.push_back(0);
  out.push_back(gap);
}

Bytes melody_file(const std::vector<MelodyNote>& notes, std::uint16_t division,
                  std::uint32_t microseconds_per_quarter, std::uint8_t velocity) {
  TrackWriter track;
  track.tempo(0, microseconds_per_quarter);
  // The scan covers the delta and event bytes too, but only the tempo value can match: 495616 is
  // 07 90 00 and is refused.
  if (std::find(track.events().begin(), track.events().end(), 0x90) != track.events().end())
    throw std::invalid_argument("the tempo holds a 0x90 byte, which midi2tvc would take for the first note");
  if (notes.empty()) return smf(0, division, {track.end_of_track()});

  Bytes groups{0x90};
  for (const MelodyNote& n : notes) {
    // Above 127 the top bit is set: a note would read as a status byte, a gap as the start of a
    // longer delta time.
    if (n.note > 127 || n.gap > 127) throw std::invalid_argument("note or gap out of range");
    put_melody_group(groups, n.note, velocity, n.duration, n.gap);
  }
  // No delta time is put before this event, because the last group's gap already serves as it.
  groups.insert(groups.end(), {0xFF, 0x2F, 0x00});
  track.raw(0, groups);
  return smf(0, division, {track});
}

}  // namespace tvc::midi
