// Writes the fuzz targets' seeds: make_corpus DIR writes DIR/midi2tvc/*.mid (melodies
// in the form midi2tvc reads, the 0x81 duration forms, files cut short everywhere that
// matters, the track-search cases) and DIR/listing/*.txt (listings midi2tvc writes, and
// some cut or spoilt); make_corpus --check DIR exits 1 when a file there differs.
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "fixture.h"
#include "run_program.h"

namespace {

using namespace tvctest;

using Seed = std::pair<std::string, std::string>;  // the file's name, its bytes

// n must not exceed b.size(), or the range would run past the end of b.
Bytes cut(const Bytes& b, std::size_t n) { return Bytes(b.begin(), b.begin() + static_cast<long>(n)); }

// Takes b by value, so the caller's bytes stay as they were: one and tempo each serve as the stem
// of two seeds.
Bytes with(Bytes b, std::initializer_list<std::uint8_t> tail) {
  b.insert(b.end(), tail);
  return b;
}

std::vector<Seed> midi_seeds() {
  const Bytes varied = melody(varied_groups(47));
  // Has no end marker, so that with() can add just the start of one. The reader needs three bytes
  // to tell FF 2F 00 from a note group, so a file that stops after FF or FF 2F ends in a failed
  // read.
  const Bytes one = melody({{60, 24, 0}}, {.end_marker = false});
  // 200 ticks take the two-byte form, 0x81 then 72 (200 - 128). cut_after_81 keeps 27 bytes, so
  // the 72 is the first byte lost.
  const Bytes long_note = melody({{60, 200, 3}}, {.end_marker = false});
  const Bytes tempo{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00};
  // A whole group under 0x91 comes first: note 60, velocity 100, 24 ticks, then 60, 0 and gap 0.
  // The search stops only at 0x90, so the melody read begins with note 62.
  Bytes other_channel{0x00, 0x91, 0x3C, 0x64, 0x18, 0x3C, 0x00, 0x00, 0x90};
  for (std::uint8_t b : group_bytes({62, 24, 0})) other_channel.push_back(b);
  Bytes in_header{0x00, 0x90};
  for (std::uint8_t b : group_bytes({60, 24, 0})) in_header.push_back(b);
  std::vector<Group> notes_outside;
  for (int n : {0, 30, 31, 107, 108, 255}) notes_outside.push_back({n, 10, 5});

  // In duration_forms, 127 is the longest one-byte duration, 128 the shortest with 0x81, and 383
  // (128 + 255) the longest that form can hold. The last group also has 0x81 as note and gap,
  // where it is a plain value and no byte follows it.
  std::vector<std::pair<std::string, Bytes>> seeds{
      {"three_notes", melody({{60, 24, 0}, {62, 144, 5}, {64, 48, 12}})},
      {"varied_47", varied},
      {"no_end_marker_20", melody(varied_groups(20), {.end_marker = false})},
      {"no_end_marker_21", melody(varied_groups(21), {.end_marker = false})},
      {"no_end_marker_full_line", melody(std::vector<Group>(20, {60, 10, 0}), {.end_marker = false})},
      {"no_end_marker_two_full_lines", melody(std::vector<Group>(40, {72, 40, 5}), {.end_marker = false})},
      {"empty_melody", melody({})},
      {"duration_forms", melody({{60, 127, 0}, {60, 128, 1}, {61, 255, 4}, {62, 383, 5}, {0x81, 129, 0x81}})},
      {"longest_groups", melody(std::vector<Group>(21, {107, 383, 255}))},
      {"notes_outside_table", melody(notes_outside)},
      {"end_marker_cut_after_ff", with(one, {0xFF})},
      {"end_marker_cut_after_2f", with(one, {0xFF, 0x2F})},
      {"cut_in_header", cut(varied, 10)},
      {"header_only", cut(varied, 22)},
      {"cut_after_note_on", cut(varied, 26)},
      {"cut_inside_group", cut(varied, 31)},
      {"cut_after_81", cut(long_note, 22 + 2 + 2 + 1)},  // the 0x00 and 0x90, note, velocity, 0x81
      {"no_note_on", track_file(with(tempo, {0xFF, 0x2F, 0x00}))},
      {"note_on_last_byte", track_file(with(tempo, {0x90}))},
      {"note_on_in_header", track_file(with(in_header, {0xFF, 0x2F, 0x00}), 0x90)},
      {"other_channel_first", track_file(with(other_channel, {0xFF, 0x2F, 0x00}))},
  };
  std::vector<Seed> out;
  for (auto& [name, bytes] : seeds) out.push_back({"midi2tvc/" + name + ".mid", as_string(bytes)});
  return out;
}

std::vector<Seed> listing_seeds() {
  // Also the source of the cut seed: its last 7 characters are "-1,-1" and CR LF, so dropping them
  // loses exactly the end pair.
  const std::string varied = expected_listing(varied_groups(25));
  std::string spoilt = varied;
  // Five characters on from the "d" lie past the word and its blank, at the first digit of an
  // entry.
  spoilt[spoilt.find("data") + 5] = 'x';
  return {
      {"listing/three_notes.txt", expected_listing({{60, 24, 0}, {62, 144, 5}, {64, 48, 12}})},
      {"listing/varied_25.txt", varied},
      {"listing/end_pair_only.txt", expected_listing({})},
      {"listing/notes_outside_table.txt", expected_listing({{0, 10, 5}, {30, 10, 5}, {108, 10, 0}, {255, 10, 5}})},
      {"listing/longest_groups.txt", expected_listing(std::vector<Group>(21, {107, 383, 255}))},
      {"listing/cut_before_the_end_pair.txt", varied.substr(0, varied.size() - 7)},
      {"listing/lf_line_ends.txt", [&] {
         std::string lf;
         for (char c : expected_listing(varied_groups(3)))
           if (c != '\r') lf += c;
         return lf;
       }()},
      {"listing/spoilt_entry.txt", spoilt},
      // After a NUL byte the fuzz targets take their options: autorun and a tape name
      // for tvccas, the title for tvcplay, here with a control byte and a byte that is
      // not UTF-8.
      {"listing/with_options.txt", expected_listing(varied_groups(4)) + std::string("\0aODE\x01\xE9", 8)},
  };
}

}  // namespace

int main(int argc, char** argv) {
  // argc is tested first, so argv[1] is read only when it exists.
  const bool checking = argc == 3 && std::string(argv[1]) == "--check";
  if (argc != 2 && !checking) {
    std::fprintf(stderr, "usage: make_corpus [--check] DIR\n");
    return 2;
  }
  const std::filesystem::path dir = argv[argc - 1];
  std::vector<Seed> seeds = midi_seeds();
  for (Seed& s : listing_seeds()) seeds.push_back(std::move(s));
  int differing = 0;
  for (const auto& [name, bytes] : seeds) {
    const std::filesystem::path path = dir / name;
    if (!checking) {
      // The seed's name holds its subfolder, which must exist before the file can be written.
      std::filesystem::create_directories(path.parent_path());
      write_file(path.string(), bytes);
    } else if (!file_exists(path.string()) || read_file(path.string()) != bytes) {
      std::fprintf(stderr, "%s is not what make_corpus makes: cmake --build --preset dev --target fuzz_corpus\n",
                   path.string().c_str());
      // A missing file counts like an altered one, and the loop goes on, so one run names them
      // all.
      ++differing;
    }
  }
  std::printf("%zu seeds %s\n", seeds.size(), checking ? "checked" : "written");
  // Writing leaves differing at 0. Files in DIR that no seed names are not looked at.
  return differing == 0 ? 0 : 1;
}
