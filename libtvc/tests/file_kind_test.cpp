// What a file is, from its first bytes: each kind the companions read or write, the
// melody form told apart from other MIDI files, and listings in other encodings.
#include <gtest/gtest.h>

#include <string>

#include "file_kind.h"
#include "listing.h"
#include "midi_write.h"

namespace {

using tvc::FileKind;

std::string bytes_of(const tvc::midi::Bytes& b) { return std::string(b.begin(), b.end()); }

std::string utf16(const std::string& ascii, bool big_endian) {
  std::string wide;
  for (char c : ascii) wide += big_endian ? std::string{'\0', c} : std::string{c, '\0'};
  return wide;
}

TEST(FileKind, FromTheFirstBytes) {
  const std::string listing = tvc::listing_text({{60, 24, 0}});
  tvc::midi::TrackWriter track;
  track.tempo(0, 500000).note_on(0, 0, 60, 90).note_off(96, 0, 60).end_of_track();
  std::string cas(144, '\0');
  cas[0] = 0x11;
  cas[129] = 1;
  const struct {
    const char* name;
    std::string head;
    FileKind kind;
  } cases[] = {
      {"empty", "", FileKind::Empty},
      {"melody", bytes_of(tvc::midi::melody_file({{60, 96, 0}}, 96, 500000)), FileKind::Melody},
      {"melody of no notes", bytes_of(tvc::midi::melody_file({}, 96, 500000)), FileKind::Melody},
      // A format 0 song whose notes follow its tempo as a melody's do, but with a delta
      // time and status of its own.
      {"song of one track", bytes_of(tvc::midi::smf(0, 96, {track})), FileKind::Song},
      {"song of two tracks", bytes_of(tvc::midi::smf(1, 96, {track, track})), FileKind::Song},
      {"RIFF MIDI", std::string("RIFF\0\0\0\0RMIDdata", 16), FileKind::Song},
      {"WAV", std::string("RIFF\0\0\0\0WAVEfmt ", 16), FileKind::Wav},
      {"listing", listing, FileKind::Listing},
      {"listing with a UTF-8 mark", "\xEF\xBB\xBF" + listing, FileKind::Listing},
      {"listing in UTF-16 LE", "\xFF\xFE" + utf16(listing, false), FileKind::Listing},
      {"listing in UTF-16 BE without a mark", utf16(listing, true), FileKind::Listing},
      {"SVG", "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\">", FileKind::Svg},
      {"cas", cas, FileKind::Cas},
      {"text", "hello\n", FileKind::Other},
      {"HTML", "<html><body>", FileKind::Other},
  };
  for (const auto& c : cases) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(c.head.data());
    EXPECT_EQ(tvc::kind_of_bytes(std::span(data, c.head.size())), c.kind) << c.name;
  }
}

}  // namespace
