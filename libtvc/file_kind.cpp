#include "file_kind.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "os.h"
#include "player_lines.h"
#include "read_file.h"

namespace tvc {

namespace {

// Enough to tell every kind from the others but a melody, whose every byte counts.
constexpr std::size_t kHeadBytes = 1024;

bool starts(std::span<const std::uint8_t> head, std::size_t at, std::string_view text) {
  if (head.size() < at + text.size()) return false;
  return std::equal(text.begin(), text.end(), head.begin() + static_cast<std::ptrdiff_t>(at),
                    [](char c, std::uint8_t b) { return static_cast<std::uint8_t>(c) == b; });
}

bool bytes_at(std::span<const std::uint8_t> head, std::size_t at, std::initializer_list<std::uint8_t> bytes) {
  return head.size() >= at + bytes.size() &&
         std::equal(bytes.begin(), bytes.end(), head.begin() + static_cast<std::ptrdiff_t>(at));
}

// The note groups after the 0x90 that starts them, up to the track's end at `end`: note,
// velocity, duration (one byte, or 0x81 and one), the note again, 0, gap.
bool melody_groups(std::span<const std::uint8_t> file, std::size_t at, std::size_t end) {
  const auto data = [&](std::size_t k) { return k < end && file[k] < 0x80; };
  while (!bytes_at(file, at, {0xFF, 0x2F, 0x00}) || at + 3 != end) {
    if (!data(at) || !data(at + 1) || at + 2 >= end) return false;
    const std::size_t duration = file[at + 2] == 0x81 ? at + 3 : at + 2;
    if (!data(duration) || !data(duration + 1) || file[duration + 1] != file[at] || !bytes_at(file, duration + 2, {0}) ||
        !data(duration + 3))
      return false;
    at = duration + 4;
  }
  return true;
}

// Format 0, one track, a tempo at its start: the head of a melody file.
bool has_melody_head(std::span<const std::uint8_t> file) {
  return starts(file, 0, "MThd") && bytes_at(file, 4, {0, 0, 0, 6, 0, 0, 0, 1}) && starts(file, 14, "MTrk") &&
         bytes_at(file, 22, {0x00, 0xFF, 0x51, 0x03}) && file.size() >= 31;
}

// The whole file in the one form midi2tvc reads and tvcmelody writes: format 0, one track
// that is the rest of the file, a tempo at its start and then the note groups (or none).
bool is_melody(std::span<const std::uint8_t> file) {
  if (!has_melody_head(file)) return false;
  const std::size_t length = (std::size_t{file[18]} << 24) | (std::size_t{file[19]} << 16) | (std::size_t{file[20]} << 8) | file[21];
  if (22 + length != file.size()) return false;
  if (bytes_at(file, 29, {0x00, 0xFF, 0x2F, 0x00})) return file.size() == 33;
  return bytes_at(file, 29, {0x00, 0x90}) && melody_groups(file, 31, file.size());
}

// The first player line in UTF-8 (with or without a byte-order mark) or in UTF-16 of
// either order, so that a listing saved by an editor in another encoding is still one.
bool is_listing(std::span<const std::uint8_t> head) {
  constexpr std::string_view kFirstLine = TVCPLAYER[0];
  if (starts(head, 0, kFirstLine) || starts(head, 3, kFirstLine)) return true;
  for (std::size_t skip : {0, 2}) {      // with or without a byte-order mark
    for (std::size_t low : {0, 1}) {     // little- or big-endian
      bool all = head.size() >= skip + 2 * kFirstLine.size();
      for (std::size_t i = 0; all && i < kFirstLine.size(); ++i)
        all = head[skip + 2 * i + low] == static_cast<std::uint8_t>(kFirstLine[i]) && head[skip + 2 * i + 1 - low] == 0;
      if (all) return true;
    }
  }
  return false;
}

bool is_svg(std::span<const std::uint8_t> head) {
  const std::string_view text(reinterpret_cast<const char*>(head.data()), head.size());
  const std::size_t start = text.find_first_not_of(" \t\r\n", starts(head, 0, "\xEF\xBB\xBF") ? 3 : 0);
  if (start == std::string_view::npos || text[start] != '<') return false;
  return text.find("<svg", start) != std::string_view::npos;
}

// A TVC tape file: its 128-byte file header, then a BASIC program's header.
bool is_cas(std::span<const std::uint8_t> head) { return bytes_at(head, 0, {0x11, 0x00}) && bytes_at(head, 128, {0x00, 0x01}); }

}  // namespace

FileKind kind_of_bytes(std::span<const std::uint8_t> head) {
  if (head.empty()) return FileKind::Empty;
  if (starts(head, 0, "MThd")) return is_melody(head) ? FileKind::Melody : FileKind::Song;
  if (starts(head, 0, "RIFF") && starts(head, 8, "RMID")) return FileKind::Song;
  if (starts(head, 0, "RIFF") && starts(head, 8, "WAVE")) return FileKind::Wav;
  if (is_listing(head)) return FileKind::Listing;
  if (is_cas(head)) return FileKind::Cas;
  if (is_svg(head)) return FileKind::Svg;
  return FileKind::Other;
}

FileKind kind_of_file(const std::string& path) {
  os::File file;
  os::Info info;
  // Only a regular file is opened: opening a FIFO to read waits for its writer.
  if (os::info(path, info) != 0 || info.kind != os::Kind::Regular) return FileKind::Missing;
  if (os::open_read(path, file, info) != 0) return FileKind::Missing;
  std::vector<std::uint8_t> head(static_cast<std::size_t>(std::min<std::uint64_t>(info.size, kHeadBytes)));
  std::size_t held = 0, got = 0;
  const auto read_up_to = [&](std::size_t size) {
    head.resize(size);
    while (held < head.size() && os::read(file, head.data() + held, head.size() - held, got) == 0 && got > 0) held += got;
  };
  read_up_to(head.size());
  if (has_melody_head(std::span(head.data(), held)) && info.size > held && info.size <= kMaxMidiFileBytes)
    read_up_to(static_cast<std::size_t>(info.size));
  os::close(file);
  return kind_of_bytes(std::span(head.data(), held));
}

std::string kind_text(FileKind kind) {
  switch (kind) {
    case FileKind::Missing: return "no file";
    case FileKind::Empty: return "an empty file";
    case FileKind::Song: return "a MIDI song";
    case FileKind::Melody: return "a melody file";
    case FileKind::Listing: return "a TVC listing";
    case FileKind::Wav: return "a WAV file";
    case FileKind::Svg: return "an SVG picture";
    case FileKind::Cas: return "a .cas file";
    case FileKind::Other: return "a file of another kind";
  }
  return "";
}

}  // namespace tvc
