/*
 * Parses a MIDI file held in memory into tracks of timed events, with a list of the defects it
 * read past. parse_smf first finds the MIDI file among the bytes, then moves one Cursor through
 * the header and chunks; a track's events are read through a Cursor of their own, bound to the
 * chunk, so a bad length there cannot run into the next chunk. The kind of exception decides what
 * follows: a CutOff inside a track ends that track with a warning, while another SmfError there
 * stops the reading unless read_extra_track leaves the track out. In SMPTE time the division is
 * worked out last, from the tempo events.
 */
#include "smf.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>
#include <utility>

#include "read_file.h"

namespace tvcmelody {

namespace {

std::string hex_byte(std::uint8_t b) {
  static const char digits[] = "0123456789ABCDEF";
  return std::string("0x") + digits[b >> 4] + digits[b & 0x0F];
}

// Gives the offset in decimal and in hex: 26 becomes "byte 26 (0x1A): ".
std::string message_at(std::size_t offset, const std::string& message) {
  std::ostringstream out;
  out << "byte " << offset << " (0x" << std::hex << std::uppercase << offset << "): " << message;
  return out.str();
}

// A read past the end of what holds the bytes: inside a track, the track ends before
// the event it cuts off.
class CutOff : public SmfError {
 public:
  using SmfError::SmfError;
};

// Reads within [begin, limit): the whole file for the header, one chunk for a track.
// Every read past the limit is a CutOff at the offset where the missing byte would be.
class Cursor {
 public:
  // limit_name: what ends at the limit, "the file" or "the track chunk".
  Cursor(const Bytes& bytes, std::size_t begin, std::size_t limit, std::string_view limit_name)
      : bytes_(bytes), pos_(begin), limit_(limit), limit_name_(limit_name) {}

  std::size_t pos() const { return pos_; }
  bool at_end() const { return pos_ >= limit_; }

  std::uint8_t byte(std::string_view what) {
    if (pos_ >= limit_) cut_off(what);
    return bytes_[pos_++];
  }
  std::uint8_t peek(std::string_view what) const {
    if (pos_ >= limit_) cut_off(what);
    return bytes_[pos_];
  }
  std::uint32_t be(int count, std::string_view what) {
    std::uint32_t v = 0;
    // The first byte ends up highest: 0x01 0xE0 gives 480.
    for (int i = 0; i < count; ++i) v = (v << 8) | byte(what);
    return v;
  }
  // A variable-length quantity: at most four bytes, as the file format allows.
  std::uint32_t vlq(std::string_view what) {
    const std::size_t start = pos_;
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      const std::uint8_t b = byte(what);
      // Seven bits a byte, highest first, with the top bit set while more follow: 0x83 0x60 gives
      // 3 * 128 + 96 = 480. Four bytes make 28 bits, so v cannot overflow.
      v = (v << 7) | (b & 0x7F);
      if ((b & 0x80) == 0) return v;
    }
    // Not a CutOff: the bytes are there but break the format, so read_track does not take this for
    // a track cut short.
    throw SmfError(start, std::string(what) + " is a variable-length number of more than 4 bytes");
  }
  void skip(std::size_t count, std::string_view what) {
    // Compares with what is left instead of adding count to pos_, so a huge length cannot
    // overflow. The reads keep pos_ at or below limit_, so the subtraction cannot wrap either.
    if (count > limit_ - pos_)
      throw CutOff(pos_, "expected " + std::string(what) + " of " + std::to_string(count) + " bytes, but " +
                             std::string(limit_name_) + " ends at byte " + std::to_string(limit_));
    pos_ += count;
  }
  // Four bytes of a chunk type.
  std::string tag(std::string_view what) {
    std::string t;
    for (int i = 0; i < 4; ++i) t.push_back(static_cast<char>(byte(what)));
    return t;
  }
  Bytes take(std::size_t count, std::string_view what) {
    const std::size_t start = pos_;
    // Checks the bounds before the copy is made, so a length past the limit throws without
    // allocating that much.
    skip(count, what);
    return Bytes(bytes_.begin() + static_cast<std::ptrdiff_t>(start),
                 bytes_.begin() + static_cast<std::ptrdiff_t>(pos_));
  }

 private:
  // Out of the way of the reads, which are many: the message is made once, for the end.
  [[noreturn]] void cut_off(std::string_view what) const {
    throw CutOff(pos_, "expected " + std::string(what) + ", but " + std::string(limit_name_) + " ends here");
  }

  // A reference, not a copy: the bytes must outlive the cursor.
  const Bytes& bytes_;
  std::size_t pos_;
  std::size_t limit_;
  std::string_view limit_name_;
};

// Expects the status with its channel bits cleared: 0xC0 gives 1, but 0xC5 would give 2.
int data_bytes(std::uint8_t kind) { return kind == 0xC0 || kind == 0xD0 ? 1 : 2; }

[[noreturn]] void refuse_data_byte(std::size_t at, std::uint8_t status, std::uint8_t b) {
  throw SmfError(
      at, "expected a data byte (below 0x80) of the channel message " + hex_byte(status) + ", found " + hex_byte(b));
}

std::uint8_t data_byte(Cursor& in, std::uint8_t status) {
  const std::size_t at = in.pos();
  const std::uint8_t b = in.byte("a data byte of the channel message");
  // A set top bit marks a status byte, so the message before it is incomplete. This is a plain
  // SmfError, as the chunk itself has not ended.
  if (b & 0x80) refuse_data_byte(at, status, b);
  return b;
}

// Holds the three types to their fixed lengths and lets the others have any. read_meta and
// smpte_quarter_ticks index the three tempo bytes without a check of their own and rely on this
// one.
void check_meta_length(std::size_t at, std::uint8_t type, std::size_t length) {
  std::size_t want = 0;
  std::string name;
  switch (type) {
    case kMetaEndOfTrack:
      want = 0;
      name = "the end-of-track event";
      break;
    case kMetaTempo:
      want = 3;
      name = "the tempo event";
      break;
    case kMetaTimeSignature:
      want = 4;
      name = "the time signature event";
      break;
    default:
      return;
  }
  if (length != want)
    throw SmfError(
        at, "expected " + name + " to have " + std::to_string(want) + " data bytes, found " + std::to_string(length));
}

void read_meta(Cursor& in, Track& track, std::uint64_t tick) {
  const std::size_t type_at = in.pos();
  const std::uint8_t type = in.byte("the type of the meta event");
  if (type & 0x80) throw SmfError(type_at, "expected a meta event type below 0x80, found " + hex_byte(type));
  const std::size_t length_at = in.pos();
  const std::uint32_t length = in.vlq("the length of the meta event");
  // Runs before the data are taken, so a wrong length is reported as such even when it also
  // reaches past the chunk.
  check_meta_length(length_at, type, length);
  Bytes data = in.take(length, "the meta event");
  // Together with the length check, this means that a tempo event kept in meta_events has three
  // bytes and a value above 0.
  if (type == kMetaTempo && data[0] == 0 && data[1] == 0 && data[2] == 0)
    throw SmfError(length_at + 1, "expected a tempo above 0 microseconds per quarter note");
  if (type == kMetaEndOfTrack) {
    track.end_tick = tick;
    // Stops the loop in read_track, so bytes left in the chunk after this event are not read.
    track.has_end_of_track = true;
    return;
  }
  track.meta_events.push_back({tick, type, std::move(data)});
}

// What one event hands on to the next: the track so far, the absolute tick as the sum of the delta
// times, and the last channel status.
struct TrackReading {
  Track track;
  std::uint64_t tick = 0;
  std::uint8_t running = 0;  // 0: no running status yet
};

void read_event(Cursor& in, TrackReading& r) {
  r.tick += in.vlq("the delta time of an event");
  const std::size_t status_at = in.pos();
  // Peeked at, not taken: under running status this byte is already the first data byte, and
  // data_byte has yet to read it.
  std::uint8_t status = in.peek("an event");
  if (status & 0x80) {
    in.byte("an event");
  } else if (r.running != 0) {
    // After a note-on 0x90 0x3C 0x40, the bytes 0x00 0x3E 0x40 are a delta time of 0 and another
    // note-on, of key 62.
    status = r.running;
  } else {
    throw SmfError(status_at, "expected a status byte (0x80 or above), found data byte " + hex_byte(status) +
                                  " with no running status in effect");
  }
  if (status == 0xFF) {
    read_meta(in, r.track, r.tick);
  } else if (status == 0xF0 || status == 0xF7) {
    in.skip(in.vlq("the length of the sysex event"), "the sysex event");
  } else if (status >= 0xF0) {
    throw SmfError(status_at,
                   "expected a channel message, meta event (0xFF) or sysex event (0xF0, 0xF7), "
                   "found status " +
                       hex_byte(status));
  } else {
    // Set only for channel messages, so a meta or sysex event between two of them leaves the
    // running status in effect.
    r.running = status;
    ChannelEvent e{r.tick, static_cast<std::uint8_t>(status & 0xF0), static_cast<std::uint8_t>(status & 0x0F), 0, 0};
    e.data1 = data_byte(in, status);
    if (data_bytes(e.kind) == 2) e.data2 = data_byte(in, status);
    // Added once its data bytes are read, so an event cut off by the chunk's end leaves no
    // half-filled message in the track.
    r.track.channel_events.push_back(e);
  }
}

// Reads the events of one track chunk whose data stand in [begin, end). Without an
// end-of-track event the track ends at the chunk's end, or before the event cut off there.
Track read_track(const Bytes& bytes, std::size_t begin, std::size_t end, std::vector<SmfWarning>& warnings) {
  Cursor in(bytes, begin, end, "the track chunk");
  TrackReading r;
  while (!in.at_end() && !r.track.has_end_of_track) {
    const std::size_t event_at = in.pos();
    const std::uint64_t tick_before = r.tick;
    // Only a CutOff is caught here. Bytes inside the chunk that break the format throw on to the
    // caller, since the position of the next event is then unknown.
    try {
      read_event(in, r);
    } catch (const CutOff&) {
      warnings.push_back({event_at,
                          "the track chunk ends inside this event, and the track has no end-of-track "
                          "event: it ends before the event"});
      // The delta time of the cut-off event may already be added: with 960 ticks before it and a
      // delta of 240, the track ends at 960, not 1200.
      r.tick = tick_before;
      r.track.end_tick = r.tick;
      return std::move(r.track);
    }
  }
  // An empty chunk comes straight here and gives a track without events that ends at tick 0.
  if (!r.track.has_end_of_track) {
    warnings.push_back({end, "the track has no end-of-track event: it ends here, at the end of its chunk"});
    r.track.end_tick = r.tick;
  }
  return std::move(r.track);  // a member: not moved of itself
}

// Takes printable ASCII. Bytes from 0x80 up fail whether char is signed or not: they are either
// negative, so below 0x20, or above 0x7E.
bool is_chunk_type(const std::string& tag) {
  for (char c : tag)
    if (c < 0x20 || c > 0x7E) return false;
  return true;
}

struct Header {
  int format;
  int tracks;
  // Where the track count stands, kept so that check_track_count can point its messages at it.
  std::size_t tracks_at;
  // The two bytes as the file has them; in SMPTE time parse_smf later puts the ticks of a quarter
  // note in their place.
  int division;
  double ticks_per_second;  // SMPTE time; 0 for ticks per quarter note
};

// 29.97 frames a second (NTSC drop-frame time code) is written as 29.
double smpte_frames_per_second(int frames) { return frames == 29 ? 30000.0 / 1001.0 : frames; }

void read_division(Cursor& in, Header& h) {
  const std::size_t division_at = in.pos();
  h.division = static_cast<int>(in.be(2, "the division"));
  // A set top bit means SMPTE time: the high byte is the negated frame rate, the low byte the
  // ticks a frame. 0xE728 has 0xE7 = -25 and 0x28 = 40, so 25 * 40 = 1000 ticks a second.
  if (h.division & 0x8000) {
    const int frames = -static_cast<int>(static_cast<std::int8_t>(h.division >> 8));
    const int ticks_per_frame = h.division & 0xFF;
    if (frames != 24 && frames != 25 && frames != 29 && frames != 30)
      throw SmfError(division_at, "expected SMPTE time of 24, 25, 29 (29.97) or 30 frames a second, found " +
                                      hex_byte(static_cast<std::uint8_t>(h.division >> 8)));
    if (ticks_per_frame == 0) throw SmfError(division_at + 1, "expected SMPTE ticks a frame above 0, found 0");
    h.ticks_per_second = smpte_frames_per_second(frames) * ticks_per_frame;
    return;
  }
  if (h.division == 0) throw SmfError(division_at, "expected ticks per quarter note above 0, found 0");
}

Header read_header(Cursor& in) {
  const std::size_t header_at = in.pos();
  if (in.tag("the header chunk \"MThd\"") != "MThd")
    throw SmfError(header_at, "expected the header chunk \"MThd\": this is not a Standard MIDI File");
  const std::size_t length_at = in.pos();
  const std::uint32_t length = in.be(4, "the length of the header chunk");
  if (length < 6)
    throw SmfError(length_at, "expected a header chunk of at least 6 bytes, found " + std::to_string(length));
  const std::size_t format_at = in.pos();
  // Zeroed, as read_division leaves ticks_per_second alone for a division in ticks per quarter
  // note, and parse_smf tells the two kinds apart by that 0.
  Header h{};
  h.format = static_cast<int>(in.be(2, "the format"));
  if (h.format > 2) throw SmfError(format_at, "expected format 0, 1 or 2, found " + std::to_string(h.format));
  h.tracks_at = in.pos();
  h.tracks = static_cast<int>(in.be(2, "the number of tracks"));
  read_division(in, h);
  // A longer header is accepted and its extra bytes passed over. The check for at least 6 above
  // keeps the subtraction from wrapping.
  in.skip(length - 6, "the rest of the header chunk");
  return h;
}

std::uint32_t be32(const Bytes& bytes, std::size_t at) {
  // The bytes are widened before the shift: as an int, a byte of 0x80 or more moved up 24 bits
  // would not fit. The caller must make sure that four bytes stand at this offset.
  return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 | std::uint32_t{bytes[at + 2]} << 8 |
         bytes[at + 3];
}
std::uint32_t le32(const Bytes& bytes, std::size_t at) {
  return std::uint32_t{bytes[at + 3]} << 24 | std::uint32_t{bytes[at + 2]} << 16 | std::uint32_t{bytes[at + 1]} << 8 |
         bytes[at];
}

// False when the bytes end before the tag would, so it can be asked about an offset past the end.
bool has_tag(const Bytes& bytes, std::size_t at, std::string_view tag) {
  return bytes.size() >= at + tag.size() &&
         std::equal(tag.begin(), tag.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

// Where the MIDI file stands among the bytes: [begin, end).
struct Extent {
  std::size_t begin;
  std::size_t end;
};

constexpr std::size_t kMacBinaryHeader = 128;
constexpr std::size_t kMacBinaryDataLength = 83;  // the data fork's length, big-endian

// A RIFF "RMID" file holds the MIDI file in its "data" chunk.
Extent rmid_data(const Bytes& bytes, std::vector<SmfWarning>& warnings) {
  // The first chunk follows the 12 bytes of "RIFF", a length and "RMID". The caller has found
  // those tags, so the subtraction cannot wrap on the first round.
  for (std::size_t at = 12; bytes.size() - at >= 8;) {
    const std::uint32_t length = le32(bytes, at + 4);
    const std::size_t data = at + 8;
    if (has_tag(bytes, at, "data")) {
      warnings.push_back({data, "a RIFF \"RMID\" file: the MIDI file in its \"data\" chunk is read"});
      // A length that runs past the end of the bytes is cut to what is there.
      return {data, data + std::min<std::size_t>(length, bytes.size() - data)};
    }
    // Going on needs at least one byte after the chunk's data, so that even with the padding byte
    // `at` stays within the bytes and the loop's subtraction cannot wrap.
    if (length >= bytes.size() - data) break;
    at = data + length + (length & 1);  // RIFF chunks are padded to an even length
  }
  throw SmfError(12, "expected a \"data\" chunk in the RIFF \"RMID\" file, to hold the MIDI file");
}

Extent midi_file_within(const Bytes& bytes, std::vector<SmfWarning>& warnings) {
  if (has_tag(bytes, 0, "RIFF") && has_tag(bytes, 8, "RMID")) return rmid_data(bytes, warnings);
  // The bytes count as MacBinary only when "MThd" stands right behind the 128 bytes, which also
  // means that the length field inside them can be read.
  if (!has_tag(bytes, 0, "MThd") && !bytes.empty() && bytes[0] == 0 && has_tag(bytes, kMacBinaryHeader, "MThd")) {
    warnings.push_back(
        {kMacBinaryHeader, "a 128-byte MacBinary header stands before the MIDI file: it is read from here"});
    const std::uint32_t data_fork = be32(bytes, kMacBinaryDataLength);
    // 14 bytes are the least a header chunk takes: 4 of type, 4 of length and 6 of data. A length
    // below that, or above what is left, is ignored and the file runs to the end of the bytes.
    const bool fork_fits = data_fork >= 14 && data_fork <= bytes.size() - kMacBinaryHeader;
    return {kMacBinaryHeader, fork_fits ? kMacBinaryHeader + data_fork : bytes.size()};
  }
  return {0, bytes.size()};
}

void leave_out_the_rest(std::size_t at, std::size_t end, Smf& smf) {
  smf.warnings.push_back({at, std::to_string(end - at) + " bytes after the last chunk, not a chunk: left out"});
}

// A track chunk past the count the header gives, which players that keep to the header
// never read: one that cannot be read is left out, not the song with it.
void read_extra_track(const Bytes& bytes, std::size_t tag_at, std::size_t begin, std::size_t end,
                      int header_tracks, Smf& smf) {
  // Collected apart from the song's warnings, so that those of a track which then fails are
  // dropped with it.
  std::vector<SmfWarning> warnings;
  try {
    Track track = read_track(bytes, begin, end, warnings);
    smf.tracks.push_back(std::move(track));
    smf.warnings.insert(smf.warnings.end(), warnings.begin(), warnings.end());
  } catch (const SmfError& e) {
    smf.warnings.push_back({tag_at, "track chunk " + std::to_string(smf.tracks.size() + 1) + ", past the " +
                                        std::to_string(header_tracks) +
                                        (header_tracks == 1 ? " track" : " tracks") +
                                        " the header gives, cannot be read: left out (" + e.what() + ")"});
  }
}

// The chunks after the header up to `end`: the track chunks read, the others skipped.
// After the first track chunk, what is not a whole chunk ends the file.
void read_chunks(const Bytes& bytes, Cursor& in, std::size_t end, int header_tracks, Smf& smf) {
  while (!in.at_end()) {
    const std::string expected = "track chunk " + std::to_string(smf.tracks.size() + 1);
    const std::size_t tag_at = in.pos();
    std::string tag;
    std::uint32_t length = 0;
    // A file that ends inside the type or the length throws a CutOff, which is an SmfError too, so
    // one handler serves both that and an unprintable type.
    try {
      tag = in.tag(expected);
      if (!is_chunk_type(tag))
        throw SmfError(tag_at, "expected " + expected + " (\"MTrk\") or another chunk of a four-letter type");
      length = in.be(4, "the length of the chunk");
    } catch (const SmfError&) {
      if (smf.tracks.empty()) throw;
      return leave_out_the_rest(tag_at, end, smf);
    }
    const std::size_t length_at = tag_at + 4;
    const std::size_t begin = in.pos();
    std::size_t size = length;
    // With a length of 500 and 300 bytes left, a track is read with a size of 300, while a chunk
    // of another type has nothing worth keeping and ends the reading.
    if (length > end - begin) {
      const std::string past =
          "a chunk of " + std::to_string(length) + " bytes, but the file ends after " + std::to_string(end - begin);
      if (tag != "MTrk" && smf.tracks.empty()) throw SmfError(length_at, "expected " + past);
      if (tag != "MTrk") return leave_out_the_rest(tag_at, end, smf);
      smf.warnings.push_back({length_at, "the length gives " + past + ": the track is read to the end of the file"});
      size = end - begin;
    }
    // Moves to the next chunk before the track is read. read_track has its own cursor, so an early
    // end-of-track event does not shift where the next chunk is looked for.
    in.skip(size, "the chunk");
    if (tag != "MTrk") continue;
    // A header count of 0 sets no bound: the tracks found are then read strictly, and an error in
    // one stops the song.
    if (header_tracks == 0 || smf.tracks.size() < static_cast<std::size_t>(header_tracks))
      smf.tracks.push_back(read_track(bytes, begin, begin + size, smf.warnings));
    else
      read_extra_track(bytes, tag_at, begin, begin + size, header_tracks, smf);
  }
}

// Runs after the chunks are read, as it compares the header's count with the tracks kept, without
// those left out. One warning at most is given: a format 0 file with two tracks gets the first if
// its header says 1 and the second if it says 2.
void check_track_count(const Header& h, std::size_t end, Smf& smf) {
  const std::size_t found = smf.tracks.size();
  if (found == 0)
    throw h.tracks == 0 ? SmfError(h.tracks_at, "expected at least one track, found 0")
                        : SmfError(end, "expected track chunk 1 (\"MTrk\"), but the file ends here");
  if (found != static_cast<std::size_t>(h.tracks))
    smf.warnings.push_back({h.tracks_at, "the header gives " + std::to_string(h.tracks) +
                                             (h.tracks == 1 ? " track" : " tracks") + ", but the file holds " +
                                             std::to_string(found) + ": every track chunk it holds is read"});
  else if (h.format == 0 && found > 1)  // players play them together, as the tracks of format 1
    smf.warnings.push_back({h.tracks_at, "a format 0 file has one track, but this one has " + std::to_string(found) +
                                             ": they are read together, as in format 1"});
}

// The ticks of a quarter note at the file's first tempo, for counting bars in SMPTE time.
int smpte_quarter_ticks(const Smf& smf) {
  std::uint32_t tempo = 500000;  // 120 quarter notes a minute
  std::uint64_t first = UINT64_MAX;
  // Looks through the tracks together for the lowest tick. The comparison is strict, so of two
  // tempos at the same tick the one met first, in the earlier track, is taken.
  for (const Track& t : smf.tracks)
    for (const MetaEvent& m : t.meta_events)
      if (m.type == kMetaTempo && m.tick < first) {
        first = m.tick;
        tempo = static_cast<std::uint32_t>(m.data[0] << 16 | m.data[1] << 8 | m.data[2]);
      }
  // At 1000 ticks a second and 500000 microseconds a quarter note this gives 500. A very short
  // quarter note could round to 0, and the lower bound of 1 keeps the division usable as a
  // divisor.
  return std::max(1, static_cast<int>(std::lround(smf.ticks_per_second * tempo / 1e6)));
}

}  // namespace

SmfError::SmfError(std::size_t offset, const std::string& message)
    : std::runtime_error(message_at(offset, message)), offset_(offset) {}

std::string SmfWarning::text() const { return message_at(offset, message); }

Smf parse_smf(const Bytes& bytes) {
  Smf smf;
  const Extent file = midi_file_within(bytes, smf.warnings);
  // Works on the whole of the bytes, not on a copy of the part found, so offsets in messages count
  // from the start of the bytes even behind a RIFF or MacBinary header.
  Cursor in(bytes, file.begin, file.end, "the file");
  const Header h = read_header(in);
  smf.format = h.format;
  smf.division = h.division;
  smf.ticks_per_second = h.ticks_per_second;
  read_chunks(bytes, in, file.end, h.tracks, smf);
  check_track_count(h, file.end, smf);
  // Has to follow read_chunks, since the first tempo is looked up in the tracks.
  if (smf.ticks_per_second > 0) smf.division = smpte_quarter_ticks(smf);
  // Warnings are not made in file order: those on the header's track count come after those from
  // the tracks. A stable sort keeps warnings at the same offset in the order they were made.
  std::stable_sort(smf.warnings.begin(), smf.warnings.end(),
                   [](const SmfWarning& a, const SmfWarning& b) { return a.offset < b.offset; });
  return smf;
}

Smf read_smf(const std::string& path) {
  return parse_smf(tvc::read_file(path, kMaxMidiFileBytes));
}

}  // namespace tvcmelody
