#include "smf.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>

#include "read_file.h"

namespace tvcmelody {

namespace {

std::string hex_byte(std::uint8_t b) {
  static const char digits[] = "0123456789ABCDEF";
  return std::string("0x") + digits[b >> 4] + digits[b & 0x0F];
}

std::string message_at(std::size_t offset, const std::string& message) {
  std::ostringstream out;
  out << "byte " << offset << " (0x" << std::hex << std::uppercase << offset << "): " << message;
  return out.str();
}

// Reads within [begin, limit): the whole file for the header, one chunk for a track.
// Every read past the limit is an error at the offset where the missing byte would be.
class Cursor {
 public:
  // limit_name: what ends at the limit, "the file" or "the track chunk".
  Cursor(const Bytes& bytes, std::size_t begin, std::size_t limit, std::string_view limit_name)
      : bytes_(bytes), pos_(begin), limit_(limit), limit_name_(limit_name) {}

  std::size_t pos() const { return pos_; }
  bool at_end() const { return pos_ >= limit_; }

  std::uint8_t byte(std::string_view what) {
    if (pos_ >= limit_) throw SmfError(pos_, ended(what));
    return bytes_[pos_++];
  }
  std::uint8_t peek(std::string_view what) const {
    if (pos_ >= limit_) throw SmfError(pos_, ended(what));
    return bytes_[pos_];
  }
  std::uint32_t be(int count, std::string_view what) {
    std::uint32_t v = 0;
    for (int i = 0; i < count; ++i) v = (v << 8) | byte(what);
    return v;
  }
  // A variable-length quantity: at most four bytes, as the file format allows.
  std::uint32_t vlq(std::string_view what) {
    const std::size_t start = pos_;
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      const std::uint8_t b = byte(what);
      v = (v << 7) | (b & 0x7F);
      if ((b & 0x80) == 0) return v;
    }
    throw SmfError(start, std::string(what) + " is a variable-length number of more than 4 bytes");
  }
  void skip(std::size_t count, std::string_view what) {
    if (count > limit_ - pos_)
      throw SmfError(pos_, "expected " + std::string(what) + " of " + std::to_string(count) + " bytes, but " +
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
    skip(count, what);
    return Bytes(bytes_.begin() + static_cast<std::ptrdiff_t>(start),
                 bytes_.begin() + static_cast<std::ptrdiff_t>(pos_));
  }

 private:
  std::string ended(std::string_view what) const {
    return "expected " + std::string(what) + ", but " + std::string(limit_name_) + " ends here";
  }

  const Bytes& bytes_;
  std::size_t pos_;
  std::size_t limit_;
  std::string_view limit_name_;
};

int data_bytes(std::uint8_t kind) { return kind == 0xC0 || kind == 0xD0 ? 1 : 2; }

std::uint8_t data_byte(Cursor& in, std::uint8_t status) {
  const std::size_t at = in.pos();
  const std::uint8_t b = in.byte("a data byte of the channel message");
  if (b & 0x80)
    throw SmfError(
        at, "expected a data byte (below 0x80) of the channel message " + hex_byte(status) + ", found " + hex_byte(b));
  return b;
}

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
  check_meta_length(length_at, type, length);
  Bytes data = in.take(length, "the meta event");
  if (type == kMetaTempo && data[0] == 0 && data[1] == 0 && data[2] == 0)
    throw SmfError(length_at + 1, "expected a tempo above 0 microseconds per quarter note");
  if (type == kMetaEndOfTrack) {
    track.end_tick = tick;
    track.has_end_of_track = true;
    return;
  }
  track.meta_events.push_back({tick, type, std::move(data)});
}

// Reads the events of one track chunk whose data stand in [begin, end).
Track read_track(const Bytes& bytes, std::size_t begin, std::size_t end) {
  Cursor in(bytes, begin, end, "the track chunk");
  Track track;
  std::uint64_t tick = 0;
  std::uint8_t running = 0;  // 0: no running status yet
  while (!in.at_end() && !track.has_end_of_track) {
    tick += in.vlq("the delta time of an event");
    const std::size_t status_at = in.pos();
    std::uint8_t status = in.peek("an event");
    if (status & 0x80) {
      in.byte("an event");
    } else if (running != 0) {
      status = running;
    } else {
      throw SmfError(status_at, "expected a status byte (0x80 or above), found data byte " + hex_byte(status) +
                                    " with no running status in effect");
    }
    if (status == 0xFF) {
      read_meta(in, track, tick);
    } else if (status == 0xF0 || status == 0xF7) {
      in.skip(in.vlq("the length of the sysex event"), "the sysex event");
    } else if (status >= 0xF0) {
      throw SmfError(status_at,
                     "expected a channel message, meta event (0xFF) or sysex event (0xF0, 0xF7), "
                     "found status " +
                         hex_byte(status));
    } else {
      running = status;
      ChannelEvent e{tick, static_cast<std::uint8_t>(status & 0xF0), static_cast<std::uint8_t>(status & 0x0F), 0, 0};
      e.data1 = data_byte(in, status);
      if (data_bytes(e.kind) == 2) e.data2 = data_byte(in, status);
      track.channel_events.push_back(e);
    }
  }
  if (!track.has_end_of_track) track.end_tick = tick;
  return track;
}

bool is_chunk_type(const std::string& tag) {
  for (char c : tag)
    if (c < 0x20 || c > 0x7E) return false;
  return true;
}

struct Header {
  int format;
  int tracks;
  int division;
};

Header read_header(Cursor& in) {
  if (in.tag("the header chunk \"MThd\"") != "MThd")
    throw SmfError(0, "expected the header chunk \"MThd\": this is not a Standard MIDI File");
  const std::size_t length_at = in.pos();
  const std::uint32_t length = in.be(4, "the length of the header chunk");
  if (length < 6)
    throw SmfError(length_at, "expected a header chunk of at least 6 bytes, found " + std::to_string(length));
  const std::size_t format_at = in.pos();
  Header h{};
  h.format = static_cast<int>(in.be(2, "the format"));
  if (h.format > 2) throw SmfError(format_at, "expected format 0, 1 or 2, found " + std::to_string(h.format));
  const std::size_t tracks_at = in.pos();
  h.tracks = static_cast<int>(in.be(2, "the number of tracks"));
  if (h.tracks == 0) throw SmfError(tracks_at, "expected at least one track, found 0");
  if (h.format == 0 && h.tracks != 1)
    throw SmfError(tracks_at, "expected one track in a format 0 file, found " + std::to_string(h.tracks));
  const std::size_t division_at = in.pos();
  h.division = static_cast<int>(in.be(2, "the division"));
  if (h.division & 0x8000)
    throw SmfError(division_at, "expected ticks per quarter note, found SMPTE time code division " +
                                    hex_byte(static_cast<std::uint8_t>(h.division >> 8)) + " " +
                                    hex_byte(static_cast<std::uint8_t>(h.division)) +
                                    ", which this tool does not read");
  if (h.division == 0) throw SmfError(division_at, "expected ticks per quarter note above 0, found 0");
  in.skip(length - 6, "the rest of the header chunk");
  return h;
}

}  // namespace

SmfError::SmfError(std::size_t offset, const std::string& message)
    : std::runtime_error(message_at(offset, message)), offset_(offset) {}

Smf parse_smf(const Bytes& bytes) {
  Cursor in(bytes, 0, bytes.size(), "the file");
  const Header h = read_header(in);
  Smf smf;
  smf.format = h.format;
  smf.division = h.division;
  while (static_cast<int>(smf.tracks.size()) < h.tracks) {
    const std::string expected =
        "track chunk " + std::to_string(smf.tracks.size() + 1) + " of " + std::to_string(h.tracks);
    const std::size_t tag_at = in.pos();
    const std::string tag = in.tag(expected);
    if (!is_chunk_type(tag))
      throw SmfError(tag_at, "expected " + expected + " (\"MTrk\") or another chunk of a four-letter type");
    const std::size_t length_at = in.pos();
    const std::uint32_t length = in.be(4, "the length of the chunk");
    if (length > bytes.size() - in.pos())
      throw SmfError(length_at, "expected a chunk of " + std::to_string(length) + " bytes, but the file ends after " +
                                    std::to_string(bytes.size() - in.pos()));
    const std::size_t begin = in.pos();
    in.skip(length, "the chunk");
    if (tag == "MTrk") smf.tracks.push_back(read_track(bytes, begin, in.pos()));
  }
  return smf;
}

Smf read_smf(const std::string& path) {
  constexpr std::size_t kMaxMidiFileBytes = 64 << 20;  // a real song is kilobytes, the largest a few MiB
  return parse_smf(tvc::read_file(path, kMaxMidiFileBytes));
}

}  // namespace tvcmelody
