// End-to-end cases: the real program in a temporary directory, its console output,
// exit status and "tvcsound.txt" compared byte for byte.
//
// The program comes from the environment: MIDI2TVC_PROGRAM (its path), MIDI2TVC_LAUNCHER
// (words put before it, e.g. "wine") and MIDI2TVC_PLATFORM ("posix" or "win32"). On
// Windows, MIDI2TVC_CALLER names tests/win32/caller.exe, which starts the program with a
// command line of the case's own; MIDI2TVC_NOBODY_ENVIRONMENT holds NAME=VALUE words for
// the runs that drop root's rights (Wine needs a prefix of nobody's own).
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "fixture.h"
#include "run_program.h"

namespace {

using namespace tvctest;

// The console text of these lines, each ended by CR LF.
std::string console(std::initializer_list<std::string> lines) { return crlf_lines(lines); }

// The run-time error report with its addresses shown as $ADDR.
std::string report(int code, int callers) {
  std::string out = "Runtime error " + std::to_string(code) + " at $ADDR\r\n  $ADDR\r\n";
  for (int k = 0; k < callers; ++k) out += "  $ADDR\r\n";
  return out + "\r\n";
}
constexpr int kInDriver = 1;    // the driver's call
constexpr int kInListing = 2;   // the driver's call of the listing writer, then the driver's

std::string normalise_addresses(const std::string& s) {
  static const std::regex address("\\$[0-9A-F]{8}");
  return std::regex_replace(s, address, "$$ADDR");
}

std::string opened(const std::string& name = "in.mid") { return "Open: " + name; }
const std::string kLooking = "Looking for track...";
const std::string kEnd = "End.";

std::string converted(const std::string& name = "in.mid") {
  return console({opened(name), kLooking, kEnd});
}

enum class Listing {
  Absent,     // no "tvcsound.txt" afterwards
  Unchanged,  // the file that stood there before is as it was
  Exact,      // exactly `listing`
  Blocks,     // a prefix of `listing` whose length is a multiple of 256
  Unchecked,
};

struct Case {
  std::string name;
  Bytes midi;                                  // in.mid's bytes
  std::string out;                             // the expected console output
  int status = 0;
  Listing kind = Listing::Exact;
  std::string listing;
  std::vector<std::string> args{"in.mid"};
  std::optional<std::string> input{"\n"};
  std::optional<std::string> existing_listing;  // "tvcsound.txt" before the run
  bool as_nobody = false;                      // file permissions apply
  Stdout stdout_kind = Stdout::Capture;
  std::function<void(const TempDir&)> setup;
  std::string only_on;                         // "posix" or "win32" when it differs
  std::string why_only;
  // Windows: started by a Windows caller with exactly this command line ("{DIR}" stands
  // for the directory's Windows path, also in `out`); the caller can hold a file open
  // (shared for reading, or not at all) or give it the read-only attribute first.
  std::string command_line;
  std::string hold_open;
  bool hold_shared = false;
  // Held as a run of the tool holds its listing: open for writing, shared for reading
  // (on Windows by the caller, on POSIX by this test with the back end's own lock).
  bool hold_writing = false;
  std::string read_only;
};

Case conversion(std::string name, const std::vector<Group>& groups, MelodyOptions options = {}) {
  Case c;
  c.name = std::move(name);
  c.midi = melody(groups, options);
  c.out = converted();
  c.listing = expected_listing(groups);
  return c;
}

std::vector<Group> longest_groups(int n) {
  return std::vector<Group>(static_cast<size_t>(n), Group{.note = 107, .ticks = 383, .gap = 255});
}

std::vector<Case> group_count_cases() {
  std::vector<Case> cases;
  for (int n : {0, 19, 20, 21, 40, 41}) {
    cases.push_back(conversion("groups_" + std::to_string(n) + "_end_marker", varied_groups(n)));
    if (n == 0) continue;  // without a marker the 0x90 is the last byte: see track cases
    cases.push_back(conversion("groups_" + std::to_string(n) + "_no_end_marker", varied_groups(n),
                               {.end_marker = false}));
  }
  return cases;
}

std::vector<Case> entry_cases() {
  std::vector<Case> cases;
  Case worked = conversion("worked_example", {{60, 24, 10}, {62, 144, 0}, {64, 48, 3}});
  worked.listing = player_lines() + "300 data 3349,4,4095,2,3431,28,3503,9,4095,0,-1,-1\r\n";
  cases.push_back(worked);

  Case marker_at_once = conversion("end_marker_at_once", {});
  marker_at_once.listing = player_lines() + "300 data -1,-1\r\n";
  cases.push_back(marker_at_once);

  cases.push_back(conversion("two_byte_durations", {{60, 128, 0}, {62, 255, 0}, {64, 383, 0}, {65, 127, 0}}));
  cases.push_back(conversion("durations_and_gaps_round_down",
                             {{60, 0, 0}, {60, 4, 1}, {60, 5, 4}, {60, 9, 5}, {60, 10, 127}}));
  cases.push_back(conversion("notes_without_a_pitch_code_rest",
                             {{30, 20, 0}, {31, 20, 0}, {107, 20, 0}, {108, 20, 0}, {255, 20, 0}, {0, 20, 0}}));
  cases.push_back(conversion("end_marker_bytes_with_another_third_byte_are_a_group",
                             {{.note = 255, .ticks = 1, .gap = 0, .velocity = 0x2F}}));
  cases.push_back(conversion("lines_stay_within_250_characters", longest_groups(40)));
  cases.push_back(conversion("release_and_velocity_have_no_effect",
                             {{.note = 70, .ticks = 50, .gap = 5, .velocity = 0}, {.note = 71, .ticks = 50, .gap = 5, .velocity = 127}}));

  // A duration of 256 ticks, written as the two bytes 0x82 0x00, is read as 130 ticks
  // and the groups no longer line up: here the input then ends inside a group.
  Case shifted;
  shifted.name = "multi_byte_duration_shifts_the_groups";
  shifted.midi = track_file({0x00, 0x90, 60, 100, 0x82, 0x00, 60, 0, 10, 62, 100, 24, 62, 0, 0,
                             0xFF, 0x2F, 0x00});
  shifted.out = console({opened(), kLooking}) + report(100, kInListing);
  shifted.status = 100;
  shifted.listing = "";  // created; its text never filled a 256-byte block
  cases.push_back(shifted);
  return cases;
}

std::vector<Case> track_cases() {
  std::vector<Case> cases;
  const std::string not_found = console({opened(), kLooking, "TRACK NOT FOUND!", kEnd});

  Case header = conversion("note_on_in_the_header_is_skipped", {{60, 24, 0}}, {.division = 0x0090});
  cases.push_back(header);

  Bytes other_channels{0x00, 0xFF, 0x01, 0x0F};
  for (std::uint8_t s = 0x91; s <= 0x9F; ++s) other_channels.push_back(s);
  other_channels.push_back(0x00);
  cases.push_back(conversion("note_on_of_other_channels_never_match", {{62, 30, 5}},
                             {.before_note_on = other_channels}));

  Bytes early{0x00, 0xFF, 0x51, 0x03, 0x07, 0x90};  // a tempo holding 0x90
  for (std::uint8_t b : group_bytes({64, 40, 0})) early.push_back(b);
  early.insert(early.end(), {0xFF, 0x2F, 0x00, 0x90});
  for (std::uint8_t b : group_bytes({65, 40, 0})) early.push_back(b);
  Case taken_early = conversion("first_0x90_anywhere_starts_the_notes", {});
  taken_early.midi = track_file(early);
  taken_early.listing = expected_listing({{64, 40, 0}});
  cases.push_back(taken_early);

  Case no_note_on{.name = "no_note_on_leaves_the_listing_alone",
                  .midi = track_file(other_channels),
                  .out = not_found,
                  .kind = Listing::Unchanged};
  no_note_on.existing_listing = "an earlier listing\r\n";
  cases.push_back(no_note_on);

  cases.push_back({.name = "note_on_as_the_last_byte_is_not_found",
                   .midi = melody({}, {.end_marker = false}),
                   .out = not_found,
                   .kind = Listing::Absent});
  return cases;
}

std::vector<Case> short_input_cases() {
  std::vector<Case> cases;
  const Bytes full = melody(varied_groups(3));
  cases.push_back({.name = "empty_file",
                   .midi = {},
                   .out = console({opened()}) + report(100, kInDriver),
                   .status = 100,
                   .kind = Listing::Absent});
  cases.push_back({.name = "shorter_than_the_header",
                   .midi = Bytes(full.begin(), full.begin() + 21),
                   .out = console({opened()}) + report(100, kInDriver),
                   .status = 100,
                   .kind = Listing::Absent});
  cases.push_back({.name = "header_only",
                   .midi = Bytes(full.begin(), full.begin() + 22),
                   .out = console({opened(), kLooking}) + report(100, kInDriver),
                   .status = 100,
                   .kind = Listing::Absent});

  // 50 groups fill more than one 256-byte block of the listing before the input ends.
  const std::vector<Group> groups = varied_groups(50);
  Bytes cut = melody(groups, {.end_marker = false});
  cut.insert(cut.end(), {60, 100, 24});
  cases.push_back({.name = "input_ends_inside_a_group",
                   .midi = cut,
                   .out = console({opened(), kLooking}) + report(100, kInListing),
                   .status = 100,
                   .kind = Listing::Blocks,
                   .listing = expected_listing(groups)});
  Bytes cut_marker = melody(groups, {.end_marker = false});
  cut_marker.insert(cut_marker.end(), {0xFF, 0x2F});
  cases.push_back({.name = "input_ends_inside_the_end_marker",
                   .midi = cut_marker,
                   .out = console({opened(), kLooking}) + report(100, kInListing),
                   .status = 100,
                   .kind = Listing::Blocks,
                   .listing = expected_listing(groups)});
  return cases;
}

void make_unreadable(const TempDir& d) { chmod(d.file("in.mid").c_str(), 0); }

// in.mid under another name; a directory part must exist.
std::function<void(const TempDir&)> renamed(const std::string& name) {
  return [name](const TempDir& d) { rename(d.file("in.mid").c_str(), d.file(name).c_str()); };
}

// Owned by nobody, so that a run as nobody may change its attributes.
std::function<void(const TempDir&)> given_to_nobody(const std::string& name) {
  return [name](const TempDir& d) {
    unsigned uid = 0, gid = 0;
    if (geteuid() == 0 && nobody_ids(uid, gid)) chown(d.file(name).c_str(), uid, gid);
  };
}

std::vector<Case> file_cases() {
  std::vector<Case> cases;
  const Bytes song = melody(varied_groups(5));
  const std::string song_listing = expected_listing(varied_groups(5));
  cases.push_back({.name = "missing_file",
                   .midi = song,
                   .out = console({opened("missing.mid")}) + report(2, kInDriver),
                   .status = 2,
                   .kind = Listing::Absent,
                   .args = {"missing.mid"}});
  cases.push_back({.name = "missing_directory",
                   .midi = song,
                   .out = console({opened("nodir/in.mid")}) + report(3, kInDriver),
                   .status = 3,
                   .kind = Listing::Absent,
                   .args = {"nodir/in.mid"}});
  cases.push_back({.name = "directory_as_midi_file",
                   .midi = song,
                   .out = console({opened("folder")}) + report(5, kInDriver),
                   .status = 5,
                   .kind = Listing::Absent,
                   .args = {"folder"},
                   .setup = [](const TempDir& d) { mkdir(d.file("folder").c_str(), 0755); }});
  cases.push_back({.name = "no_read_right",
                   .midi = song,
                   .out = console({opened()}) + report(5, kInDriver),
                   .status = 5,
                   .kind = Listing::Absent,
                   .as_nobody = true,
                   .setup = make_unreadable});
  cases.push_back({.name = "read_only_midi_file_converts",
                   .midi = song,
                   .out = converted(),
                   .listing = song_listing,
                   .as_nobody = true,
                   .setup = [](const TempDir& d) { chmod(d.file("in.mid").c_str(), 0444); }});
  cases.push_back({.name = "listing_not_writable",
                   .midi = song,
                   .out = console({opened(), kLooking}) + report(5, kInListing),
                   .status = 5,
                   .kind = Listing::Unchanged,
                   .existing_listing = "kept\r\n",
                   .as_nobody = true,
                   .setup = [](const TempDir& d) { chmod(d.file("tvcsound.txt").c_str(), 0444); }});
  cases.push_back({.name = "listing_name_is_a_directory",
                   .midi = song,
                   .out = console({opened(), kLooking}) + report(5, kInListing),
                   .status = 5,
                   .kind = Listing::Unchecked,
                   .setup = [](const TempDir& d) { mkdir(d.file("tvcsound.txt").c_str(), 0755); }});
  cases.push_back({.name = "disk_full",
                   .midi = song,
                   .out = console({opened(), kLooking}) + report(101, kInListing),
                   .status = 101,
                   .kind = Listing::Unchecked,
                   .setup = [](const TempDir& d) { symlink("/dev/full", d.file("tvcsound.txt").c_str()); }});
  cases.push_back({.name = "standard_output_a_closed_pipe",
                   .midi = song,
                   .out = "",
                   .status = 101,
                   .kind = Listing::Absent,
                   .stdout_kind = Stdout::ClosedPipe});
  cases.push_back({.name = "standard_input_empty", .midi = song, .out = converted(),
                   .listing = song_listing, .input = ""});
  cases.push_back({.name = "standard_input_a_closed_pipe", .midi = song, .out = converted(),
                   .listing = song_listing, .input = std::nullopt});
  return cases;
}

void into_sub(const TempDir& d) {
  mkdir(d.file("sub").c_str(), 0755);
  renamed("sub/in.mid")(d);
}

std::vector<Case> argument_cases() {
  std::vector<Case> cases;
  const Bytes song = melody(varied_groups(2));
  const std::string listing = expected_listing(varied_groups(2));
  cases.push_back({.name = "no_argument",
                   .midi = song,
                   .out = console({"Open: "}) + report(100, kInDriver),
                   .status = 100,
                   .kind = Listing::Absent,
                   .args = {}});
  const std::string long_name(255, 'm');
  cases.push_back({.name = "argument_cut_to_255_characters",
                   .midi = song,
                   .out = converted(long_name),
                   .listing = listing,
                   .args = {long_name + std::string(45, 'x')},
                   .setup = renamed(long_name)});
  cases.push_back({.name = "blank_in_the_name",
                   .midi = song,
                   .out = converted("my song.mid"),
                   .listing = listing,
                   .args = {"my song.mid"},
                   .setup = renamed("my song.mid")});
  for (const char* name : {"sub/in.mid", "sub\\in.mid"}) {
    cases.push_back({.name = std::string("separator_") + (name[3] == '/' ? "slash" : "backslash"),
                     .midi = song,
                     .out = converted(name),
                     .listing = listing,
                     .args = {name},
                     .setup = into_sub});
  }
  return cases;
}

// What only a Windows program meets: the command line as a Windows caller hands it over
// and the program splits it, share modes, the read-only attribute, names Windows refuses.
std::vector<Case> windows_cases() {
  std::vector<Case> cases;
  const Bytes song = melody(varied_groups(2));
  const std::string listing = expected_listing(varied_groups(2));
  const std::string why_caller = "started by a Windows caller with a command line of its own";
  auto called = [&](std::string name, std::string command_line, const std::string& file = "in.mid") {
    return Case{.name = std::move(name),
                .midi = song,
                .out = converted(file),
                .listing = listing,
                .setup = file == "in.mid" ? std::function<void(const TempDir&)>() : renamed(file),
                .only_on = "win32",
                .why_only = why_caller,
                .command_line = std::move(command_line)};
  };
  cases.push_back(called("quoted_name_with_a_blank", "midi2tvc \"my song.mid\"", "my song.mid"));
  cases.push_back(called("doubled_quotes_in_a_quoted_name_vanish", "midi2tvc \"my\"\" song.mid\"", "my song.mid"));
  cases.push_back(called("doubled_quotes_in_the_middle_vanish", "midi2tvc my\"\"song.mid", "mysong.mid"));
  cases.push_back(called("blanks_and_tabs_around_the_argument", " \tmidi2tvc \t in.mid\tother.mid "));
  const std::string long_name = std::string(150, 'a') + " " + std::string(104, 'b');
  cases.push_back(called("quoted_300_characters_cut_to_255",
                         "midi2tvc \"" + long_name + std::string(45, 'b') + "\"", long_name));

  // Explorer starts the program with its full path and the dropped file's, both quoted.
  Case dropped = called("drag_and_drop_full_paths",
                        "\"C:\\Program Files\\midi2tvc\\midi2tvc.exe\" \"{DIR}\\my song.mid\"", "my song.mid");
  dropped.out = converted("{DIR}\\my song.mid");
  cases.push_back(dropped);
  Case mixed = called("mixed_separators_in_a_full_path", "midi2tvc {DIR}/sub\\in.mid");
  mixed.out = converted("{DIR}/sub\\in.mid");
  mixed.setup = into_sub;
  cases.push_back(mixed);

  // A failing run: these console lines, then the report of `code`.
  const auto failing = [](Case c, std::initializer_list<std::string> lines, int code, int callers, Listing kind) {
    c.out = console(lines) + report(code, callers);
    c.status = code;
    c.kind = kind;
    return c;
  };
  const auto holding = [](Case c, std::string file, bool shared) {
    c.hold_open = std::move(file);
    c.hold_shared = shared;
    return c;
  };
  // Wine keeps the read-only attribute in the file's permissions, which root overrides.
  const auto read_only = [](Case c, const std::string& file) {
    c.read_only = file;
    c.as_nobody = true;
    c.setup = given_to_nobody(file);
    return c;
  };
  const auto kept = [](Case c) {
    c.existing_listing = "kept\r\n";
    return c;
  };
  const std::string in = "midi2tvc in.mid";
  cases.push_back(failing(called("two_quotes_alone_are_an_empty_argument", "midi2tvc \"\" in.mid"), {"Open: "},
                          100, kInDriver, Listing::Absent));
  cases.push_back(failing(called("exit_status_seen_by_a_windows_caller", "midi2tvc missing.mid"),
                          {opened("missing.mid")}, 2, kInDriver, Listing::Absent));
  cases.push_back(failing(holding(called("midi_file_held_open_without_sharing", in), "in.mid", false),
                          {opened()}, 5, kInDriver, Listing::Absent));
  cases.push_back(holding(called("midi_file_held_open_shared_for_reading_converts", in), "in.mid", true));
  cases.push_back(failing(kept(holding(called("listing_held_open_by_a_reader", in), "tvcsound.txt", true)),
                          {opened(), kLooking}, 5, kInListing, Listing::Unchanged));
  cases.push_back(failing(kept(read_only(called("read_only_listing_attribute", in), "tvcsound.txt")),
                          {opened(), kLooking}, 5, kInListing, Listing::Unchanged));
  cases.push_back(read_only(called("read_only_midi_attribute_converts", in), "in.mid"));

  cases.push_back({.name = "name_windows_refuses",
                   .midi = song,
                   .out = console({opened("what?.mid")}) + report(123, kInDriver),
                   .status = 123,
                   .kind = Listing::Absent,
                   .args = {"what?.mid"},
                   .only_on = "win32",
                   .why_only = "a question mark is a wildcard on Windows, never part of a name"});
  return cases;
}

// Each file is shared for reading only while the tool holds it, on every platform: no
// run creates the listing over a MIDI file it reads or over another run's listing, and
// no run reads a listing that another run is still writing.
std::vector<Case> sharing_cases() {
  std::vector<Case> cases;
  const Bytes song = melody(varied_groups(3));
  const std::string listing = expected_listing(varied_groups(3));
  const auto refused = [&](std::string name, const std::string& file, int callers) {
    Case c{.name = std::move(name), .midi = song, .status = 5};
    c.out = console({opened(file)}) + (callers == kInListing ? console({kLooking}) : "") + report(5, callers);
    c.args = {file};
    c.command_line = "midi2tvc " + file;
    return c;
  };
  Case named_like = refused("midi_file_named_like_the_listing_is_kept", "tvcsound.txt", kInListing);
  named_like.kind = Listing::Unchanged;
  named_like.existing_listing = as_string(song);
  named_like.command_line.clear();
  cases.push_back(named_like);
  for (const bool hard : {false, true}) {
    Case linked = refused(std::string("listing_a_") + (hard ? "hard" : "symbolic") + "_link_to_the_midi_file",
                          "in.mid", kInListing);
    linked.kind = Listing::Unchecked;  // the MIDI file itself, checked for every case
    linked.setup = [hard](const TempDir& d) {
      const std::string in = d.file("in.mid"), out = d.file("tvcsound.txt");
      if (hard) link(in.c_str(), out.c_str());
      else symlink("in.mid", out.c_str());
    };
    linked.command_line.clear();
    cases.push_back(linked);
  }
  Case listing_busy = refused("listing_being_written_by_another_run", "in.mid", kInListing);
  listing_busy.kind = Listing::Unchanged;
  listing_busy.existing_listing = "written by the other run\r\n";
  listing_busy.hold_open = "tvcsound.txt";
  listing_busy.hold_shared = listing_busy.hold_writing = true;
  cases.push_back(listing_busy);
  Case midi_busy = refused("midi_file_being_written_by_another_run", "in.mid", kInDriver);
  midi_busy.kind = Listing::Absent;
  midi_busy.hold_open = "in.mid";
  midi_busy.hold_shared = midi_busy.hold_writing = true;
  cases.push_back(midi_busy);
  return cases;
}

// Holds a file for the length of a run as the POSIX back end does: locked shared for a
// reader, exclusively for a writer.
class Held {
 public:
  Held(const std::string& path, bool writing) : fd_(open(path.c_str(), writing ? O_WRONLY : O_RDONLY)) {
    if (fd_ < 0 || flock(fd_, writing ? LOCK_EX : LOCK_SH) != 0) ADD_FAILURE() << "cannot hold " << path;
  }
  ~Held() {
    if (fd_ >= 0) close(fd_);
  }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;

 private:
  int fd_;
};

std::vector<Case> size_limit_cases() {
  std::vector<Case> cases;
  std::vector<Group> many(65535, Group{60, 10, 0});
  cases.push_back(conversion("exactly_65535_groups", many));
  std::vector<Group> more = many;
  more.push_back({62, 10, 0});
  Case too_many = conversion("more_than_65535_groups_keep_the_first", more);
  too_many.out = console({opened(), kLooking, "Too many notes: the listing holds the first 65535.", kEnd});
  too_many.listing = expected_listing(many);
  cases.push_back(too_many);
  return cases;
}

// The melody and listing that ship in examples/.
std::vector<Case> example_cases() {
  const std::string midi = read_file(std::string(EXAMPLES_DIR) + "/ode.mid");
  Case ode;
  ode.name = "bundled_example";
  ode.midi = Bytes(midi.begin(), midi.end());
  ode.out = converted();
  ode.listing = read_file(std::string(EXAMPLES_DIR) + "/ode.txt");
  return {ode};
}

std::vector<Case> all_cases() {
  std::vector<Case> all;
  for (auto make : {group_count_cases, entry_cases, track_cases, short_input_cases, file_cases,
                    argument_cases, windows_cases, sharing_cases, size_limit_cases, example_cases}) {
    for (Case& c : make()) all.push_back(std::move(c));
  }
  return all;
}

class Conversion : public ::testing::TestWithParam<Case> {};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

void check_report_addresses(const std::string& out) {
  const auto at = out.find("Runtime error ");
  if (at == std::string::npos) return;
  static const std::regex line("\\$([0-9A-F]{8})\r\n  \\$([0-9A-F]{8})\r\n");
  std::smatch m;
  const std::string tail = out.substr(at);
  ASSERT_TRUE(std::regex_search(tail, m, line)) << tail;
  EXPECT_EQ(m[1], m[2]) << "the location is repeated on the second line";
}

// Every address in the report names a line of the program's own sources: they are
// link-time addresses, whatever base the loader chose. MIDI2TVC_ADDR2LINE is the
// addr2line for the program's format.
void check_report_lines(const std::string& out, const std::string& program, const std::string& dir) {
  if (out.find("Runtime error ") == std::string::npos) return;
  static const std::regex address("\\$([0-9A-F]{8})");
  std::vector<std::string> args{"-e", program};
  for (std::sregex_iterator m(out.begin(), out.end(), address), end; m != end; ++m) args.push_back("0x" + (*m)[1].str());
  const RunResult r = run_program({.program = env_or("MIDI2TVC_ADDR2LINE", "addr2line"), .args = args, .directory = dir, .input = ""});
  ASSERT_EQ(r.exit_status, 0) << r.err;
  static const std::regex source_line("/src/[a-z0-9_]+\\.cpp:[0-9]+");
  std::istringstream lines(r.out);
  size_t named = 0;
  for (std::string line; std::getline(lines, line); ++named) EXPECT_TRUE(std::regex_search(line, source_line)) << line;
  EXPECT_EQ(named, args.size() - 2);
}

TEST_P(Conversion, ConsoleStatusAndListing) {
  const Case& c = GetParam();
  if (!c.only_on.empty() && c.only_on != platform_of("MIDI2TVC"))
    GTEST_SKIP() << "only on " << c.only_on << ": " << c.why_only;
  TempDir dir;
  write_file(dir.file("in.mid"), c.midi);
  if (c.existing_listing) write_file(dir.file("tvcsound.txt"), *c.existing_listing);
  if (c.setup) c.setup(dir);
  const std::string midi_before = read_file(dir.file("in.mid"));

  RunOptions o = program_from_environment("MIDI2TVC", "midi2tvc");
  o.args = c.args;
  o.directory = dir.path();
  o.input = c.input;
  o.out = c.stdout_kind;
  o.as_nobody = c.as_nobody;
  std::string windows_dir = "Z:" + dir.path();  // Wine's drive Z: is the root
  std::replace(windows_dir.begin(), windows_dir.end(), '/', '\\');
  const auto with_dir = [&](std::string s) {
    for (auto at = s.find("{DIR}"); at != std::string::npos; at = s.find("{DIR}", at))
      s.replace(at, 5, windows_dir);
    return s;
  };
  std::optional<Held> held;
  if (!c.hold_open.empty() && platform_of("MIDI2TVC") == "posix") held.emplace(dir.file(c.hold_open), c.hold_writing);
  if (!c.command_line.empty() && platform_of("MIDI2TVC") == "win32") {
    const std::string caller = env_or("MIDI2TVC_CALLER", "");
    ASSERT_FALSE(caller.empty()) << "MIDI2TVC_CALLER must name tests/win32/caller.exe";
    o.launcher.push_back(caller);
    o.args.clear();
    o.environment = {"MIDI2TVC_COMMAND_LINE=" + with_dir(c.command_line), "MIDI2TVC_HOLD=" + c.hold_open,
                     std::string("MIDI2TVC_HOLD_SHARE=") + (c.hold_shared ? "read" : "none"),
                     std::string("MIDI2TVC_HOLD_ACCESS=") + (c.hold_writing ? "write" : "read"),
                     "MIDI2TVC_READ_ONLY=" + c.read_only};
  }
  if (c.as_nobody && geteuid() == 0) {
    for (const std::string& w : words(env_or("MIDI2TVC_NOBODY_ENVIRONMENT", ""))) o.environment.push_back(w);
  }
  const RunResult r = run_program(o);

  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exit_status, c.status);
  EXPECT_EQ(normalise_addresses(r.out), with_dir(c.out));
  check_report_addresses(r.out);
  check_report_lines(r.out, o.program, dir.path());
  EXPECT_EQ(r.err, "") << "nothing goes to standard error";
  EXPECT_EQ(read_file(dir.file("in.mid")), midi_before) << "the MIDI file is never changed";

  const std::string listing_path = dir.file("tvcsound.txt");
  switch (c.kind) {
    case Listing::Absent:
      EXPECT_FALSE(file_exists(listing_path));
      break;
    case Listing::Unchanged:
      EXPECT_EQ(read_file(listing_path), c.existing_listing.value_or(""));
      break;
    case Listing::Exact:
      EXPECT_EQ(read_file(listing_path), c.listing);
      break;
    case Listing::Blocks: {
      const std::string written = read_file(listing_path);
      EXPECT_EQ(written.size() % 256, 0u) << written.size();
      EXPECT_GT(written.size(), 0u) << "the fixture fills at least one block";
      EXPECT_EQ(c.listing.substr(0, written.size()), written);
      break;
    }
    case Listing::Unchecked:
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Conversion, ::testing::ValuesIn(all_cases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
