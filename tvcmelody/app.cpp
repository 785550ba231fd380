#include "app.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <type_traits>

#include "catalogue.h"
#include "fit.h"
#include "listing.h"
#include "listing_size.h"
#include "melody.h"
#include "output_file.h"
#include "parts.h"
#include "role.h"
#include "smf.h"
#include "timeline.h"
#include "tvc_model.h"

namespace tvcmelody {

namespace {

constexpr const char* kUsage =
    "usage: tvcmelody [options] song.mid melody.mid\n"
    "       tvcmelody --list song.mid\n"
    "Writes the melody of any Standard MIDI File as the one-voice file midi2tvc reads.\n"
    "  --list              show the tracks, channels and tempo changes, write nothing\n"
    "  --track N|NAME      take the melody from this track (numbered from 1, or its name)\n"
    "  --channel N         take the melody from this channel (1 to 16)\n"
    "  --chord high|low|first   which note of a chord stays (default high)\n"
    "  --transpose N       move by N semitones (default: the octaves that fit the TVC best)\n"
    "  --speed PERCENT     play at this speed (default 100)\n";

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Options {
  bool list = false;
  bool help = false;
  Selection selection;
  ChordRule chord = ChordRule::high;
  std::optional<int> transpose;
  double speed = 100;
  std::vector<std::string> files;
};

template <typename Number>
std::string bound_text(Number v) {
  if constexpr (std::is_integral_v<Number>) {
    return std::to_string(v);
  } else {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
  }
}

template <typename Number>
Number number_value(const std::string& option, const std::string& text, Number low, Number high) {
  Number v{};
  const char* end = text.data() + text.size();
  const auto [stop, problem] = std::from_chars(text.data() + (text.starts_with('+') ? 1 : 0), end, v);
  if (problem != std::errc() || stop != end || !(v >= low && v <= high))
    throw UsageError(option + " takes a number from " + bound_text(low) + " to " + bound_text(high) + ", not \"" +
                     text + "\"");
  return v;
}

ChordRule chord_value(const std::string& text) {
  if (text == "high") return ChordRule::high;
  if (text == "low") return ChordRule::low;
  if (text == "first") return ChordRule::first;
  throw UsageError("--chord takes high, low or first, not \"" + text + "\"");
}

Options parse_options(const std::vector<std::string>& args) {
  Options o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i], value;
    const bool is_option = arg.starts_with("--") && arg.size() > 2;
    const std::size_t equals = arg.find('=');
    std::optional<std::string> inline_value;
    if (is_option && equals != std::string::npos) inline_value = arg.substr(equals + 1), arg.resize(equals);
    auto take_value = [&]() {
      if (inline_value) return *inline_value;
      if (i + 1 >= args.size()) throw UsageError(arg + " needs a value");
      return args[++i];
    };
    if (arg == "--help" || arg == "-h")
      o.help = true;
    else if (arg == "--list")
      o.list = true;
    else if (arg == "--track")
      o.selection.track = take_value();
    else if (arg == "--channel")
      o.selection.channel = number_value(arg, take_value(), 1, 16) - 1;
    else if (arg == "--chord")
      o.chord = chord_value(take_value());
    else if (arg == "--transpose")
      o.transpose = number_value(arg, take_value(), -127, 127);
    else if (arg == "--speed")
      o.speed = number_value(arg, take_value(), 1.0, 10000.0);
    else if (is_option || (arg.starts_with('-') && arg.size() > 1))
      throw UsageError("unknown option " + arg);
    else
      o.files.push_back(arg);
  }
  const std::size_t wanted = o.list ? 1 : 2;
  if (!o.help && o.files.size() != wanted)
    throw UsageError(o.list ? "--list takes one file" : "give the MIDI file to read and the melody file to write");
  return o;
}

std::string signed_text(int v) { return (v > 0 ? "+" : "") + std::to_string(v); }

std::string plural(int n, const std::string& one, const std::string& many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string duration_text(double seconds) {
  char text[32];
  const int minutes = static_cast<int>(seconds / 60);
  std::snprintf(text, sizeof text, "%d:%05.2f", minutes, seconds - 60.0 * minutes);
  return text;
}

void print_changes(std::vector<Change> changes, const Metre& metre, std::ostream& out) {
  std::stable_sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) { return a.tick < b.tick; });
  for (const Change& c : changes) out << metre.at(c.tick) << ": " << c.text << "\n";
}

struct Outcome {
  const Part* part = nullptr;
  int transpose = 0;
  bool transpose_chosen = false;
  int folded = 0;
  Voice voice;
  Fit fit;
};

// One voice, the range, the timing: every lossy change goes into changes.
Outcome convert_part(const Part& part, const Options& o, int division, const TempoMap& tempo,
                     std::vector<Change>& changes) {
  Outcome r;
  r.part = &part;
  r.voice = one_voice(part.notes, o.chord, division, tempo, changes);
  r.transpose_chosen = !o.transpose;
  r.transpose = o.transpose ? *o.transpose : best_octave_shift(r.voice.tones);
  r.folded = fit_range(r.voice.tones, r.transpose, changes);
  r.fit = fit_time(r.voice.tones, tempo, o.speed, changes);
  return r;
}

void print_choice(const Smf& smf, const std::vector<Part>& parts, const Choice& choice, const Options& o,
                  std::ostream& out, std::ostream& err) {
  const Part& part = *choice.part;
  const std::string name = track_name(smf.tracks[part.track]);
  out << "melody: track " << part.track + 1 << (name.empty() ? "" : " \"" + name + "\"") << ", channel "
      << part.channel + 1 << ", " << part.notes.size() << " notes"
      << (o.selection.track || o.selection.channel ? "" : " (" + choice_reason(smf, parts, choice) + ")") << "\n";
  if (part.unended > 0)
    err << "warning: " << plural(part.unended, "note has", "notes have") << " no note-off; ended with the track\n";
}

void print_summary(const Outcome& r, const Options& o, std::ostream& out) {
  const Fit& f = r.fit;
  const int tones = static_cast<int>(r.voice.tones.size());
  out << "notes in: " << r.part->notes.size() << "\n";
  out << "notes out: " << tones << " in " << plural(tones + f.pieces_added, "note group", "note groups") << " ("
      << f.pieces_added << " added by splitting " << plural(f.notes_split, "long note", "long notes") << ")\n";
  out << "rests: " << f.gap_rests << " after a note, " << plural(f.rest_groups, "rest group", "rest groups")
      << " for the long ones\n";
  out << "changes: " << r.voice.chord_notes_dropped << " chord notes dropped, " << r.voice.notes_cut << " notes cut, "
      << r.folded << " folded, " << f.notes_split << " split, " << f.zero_durations << " rounded to DURATION 0; "
      << r.voice.overlaps_trimmed << " overlaps and " << f.short_rests_joined
      << " rests shorter than a TVC unit left out\n";
  out << "transposition: " << signed_text(r.transpose) << " semitones"
      << (r.transpose_chosen ? " (the octaves that put the most notes into the TVC's range)" : " (--transpose)")
      << "\n";
  out << "time: " << duration_text(f.source_seconds) << " in the source";
  if (o.speed != 100) out << " at " << o.speed << "%";
  out << ", " << duration_text(f.tvc_units * tvc::kUnitSeconds) << " on the TVC";
  if (f.leading_seconds >= tvc::kUnitSeconds / 2)
    out << "; the " << duration_text(f.leading_seconds) << " before the first note left out";
  out << "\n";
}

void print_listing_size(const Fit& fit, std::ostream& out, std::ostream& err) {
  const ListingSize size = estimate_listing(fit.groups);
  out << "listing: about " << size.characters << " characters, data lines " << tvc::kFirstDataLine << " to "
      << size.last_line_number << ", about " << size.basic_bytes << " bytes in the TVC's memory\n";
  if (size.last_line_number > tvc::kMaxLineNumber)
    err << "warning: the listing's data lines would run to " << size.last_line_number << ", past TVC BASIC's last line "
        << tvc::kMaxLineNumber << ": the TVC cannot load it whole\n";
  if (size.basic_bytes > kBasicMemoryBytes)
    err << "warning: the program would take about " << size.basic_bytes << " bytes, more than the about "
        << kBasicMemoryBytes << " a TVC 64k leaves for BASIC\n";
}

int list(const Options& o, std::ostream& out) {
  const Smf smf = read_smf(o.files[0]);
  print_catalogue(o.files[0], smf, collect_parts(smf), out);
  return kExitDone;
}

int convert(const Options& o, std::ostream& out, std::ostream& err) {
  const Smf smf = read_smf(o.files[0]);
  const std::vector<Part> parts = collect_parts(smf);
  const Choice choice = choose_melody(smf, parts, part_roles(smf, parts), o.selection);
  const Part& part = *choice.part;
  print_choice(smf, parts, choice, o, out, err);
  const TempoMap tempo(smf.division, tempo_changes(smf, part.track));
  std::vector<Change> changes;
  const Outcome r = convert_part(part, o, smf.division, tempo, changes);
  const Metre metre(smf.division, time_signatures(smf, part.track));
  print_changes(std::move(changes), metre, out);
  print_summary(r, o, out);
  print_listing_size(r.fit, out, err);
  tvc::write_whole_file(o.files[1], melody_bytes(r.fit));
  out << "wrote " << o.files[1] << "\n";
  return kExitDone;
}

}  // namespace

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Options options;
  try {
    options = parse_options(args);
  } catch (const UsageError& e) {
    err << "tvcmelody: " << e.what() << "\n" << kUsage;
    return kExitUsage;
  }
  if (options.help) {
    out << kUsage;
    return kExitDone;
  }
  try {
    return options.list ? list(options, out) : convert(options, out, err);
  } catch (const SmfError& e) {
    err << "tvcmelody: " << options.files[0] << ": " << e.what() << "\n";
  } catch (const std::exception& e) {
    err << "tvcmelody: " << e.what() << "\n";
  }
  return kExitFailed;
}

}  // namespace tvcmelody
