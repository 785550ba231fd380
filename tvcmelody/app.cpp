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
#include "cli.h"
#include "fit.h"
#include "listing.h"
#include "listing_size.h"
#include "melody.h"
#include "output_file.h"
#include "parts.h"
#include "section.h"
#include "role.h"
#include "smf.h"
#include "timeline.h"
#include "tokenise.h"
#include "tvc_model.h"

namespace tvcmelody {

namespace {

constexpr const char* kUsage =
    "usage: tvcmelody [options] song.mid [melody.mid]\n"
    "       tvcmelody --list song.mid\n"
    "       tvcmelody --features song.mid\n"
    "Writes the melody of any Standard MIDI File as the one-voice file midi2tvc reads;\n"
    "without melody.mid, as song.melody.mid beside song.mid.\n"
    "  --list              show the tracks, channels and tempo changes, write nothing\n"
    "  --features          write the signals the choice of the melody weighs, a CSV row a part\n"
    "  --track N|NAME      take the melody from this track (numbered from 1, or its name)\n"
    "  --channel N         take the melody from this channel (1 to 16)\n"
    "  --chord high|low|first   which note of a chord stays (default high)\n"
    "  --transpose N       move by N semitones (default: the octaves that fit the TVC best)\n"
    "  --speed PERCENT     play at this speed (default 100)\n"
    "  --bars FROM-TO      take only these bars (counted from 1 as --list counts them)\n"
    "  --help, --version   show this text, or the version\n";

constexpr tvc::cli::Program kProgram{"tvcmelody", kUsage};

using tvc::cli::UsageError;

struct Options {
  bool list = false;
  bool features = false;
  Selection selection;
  ChordRule chord = ChordRule::high;
  std::optional<int> transpose;
  double speed = 100;
  std::optional<BarRange> bars;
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

BarRange bars_value(const std::string& text) {
  if (const std::optional<BarRange> bars = parse_bar_range(text)) return *bars;
  throw UsageError("--bars takes FROM-TO, bar numbers from 1 with FROM not after TO, not \"" + text + "\"");
}

Options parse_options(tvc::cli::Arguments& args) {
  Options o;
  while (args.next()) {
    const std::string& arg = args.current();
    if (!args.is_option())
      o.files.push_back(arg);
    else if (arg == "--list")
      o.list = true;
    else if (arg == "--features")
      o.features = true;
    else if (arg == "--track")
      o.selection.track = args.value();
    else if (arg == "--channel")
      o.selection.channel = number_value(arg, args.value(), 1, 16) - 1;
    else if (arg == "--chord")
      o.chord = chord_value(args.value());
    else if (arg == "--transpose")
      o.transpose = number_value(arg, args.value(), -127, 127);
    else if (arg == "--speed")
      o.speed = number_value(arg, args.value(), 1.0, 10000.0);
    else if (arg == "--bars")
      o.bars = bars_value(args.value());
    else
      args.reject();
  }
  if (o.list && o.features) throw UsageError("give --list or --features, not both");
  if (o.list || o.features) {
    if (o.files.size() != 1) throw UsageError(std::string(o.list ? "--list" : "--features") + " takes one file");
  } else {
    if (o.files.size() == 1) o.files.push_back(tvc::cli::beside(o.files[0], ".melody.mid"));  // a drop onto the program
    if (o.files.size() != 2) throw UsageError("give the MIDI file to read and the melody file to write");
  }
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

// first_bar: where the melody's bars begin, 1 or that of --bars.
void print_listing_size(const Fit& fit, const Metre& metre, std::uint64_t first_bar, std::ostream& out,
                        std::ostream& err) {
  const ListingSize size = estimate_listing(fit.groups);
  out << "listing: " << size.characters << " characters, data lines " << tvc::kFirstDataLine << " to "
      << size.last_line_number << ", a program of " << size.basic_bytes << " bytes in the TVC's memory\n";
  if (size.groups > size.groups_listed)
    err << "warning: " << size.groups << " note groups, more than midi2tvc lists: it writes the first "
        << size.groups_listed << ", and the listing above is theirs\n";
  if (size.past_last_line())
    err << "warning: the listing's data lines would run to " << size.last_line_number << ", past TVC BASIC's last line "
        << tvc::kMaxLineNumber << ": the TVC cannot load it whole\n";
  if (size.past_memory())
    err << "warning: the program would take " << size.basic_bytes << " bytes, more than the " << tvc::kMaxProgramBytes
        << " that TVC BASIC runs on a TVC 64k\n";
  const std::optional<std::uint64_t> last = last_bar_that_fits(fit, metre, first_bar);
  if (!last) return;
  if (*last < first_bar)
    err << "warning: not even bar " << first_bar << " fits whole\n";
  else
    err << "warning: the melody fits up to bar " << *last << ": run again with --bars " << first_bar << "-" << *last
        << "\n";
}

// The file, and a warning for each defect read past.
Smf read_song(const std::string& path, std::ostream& err) {
  Smf smf = read_smf(path);
  for (const SmfWarning& w : smf.warnings) err << "warning: " << w.text() << "\n";
  return smf;
}

void list(const Options& o, std::ostream& out, std::ostream& err) {
  const Smf smf = read_song(o.files[0], err);
  print_catalogue(o.files[0], smf, collect_parts(smf), out);
}

void features(const Options& o, std::ostream& out, std::ostream& err) {
  const Smf smf = read_song(o.files[0], err);
  print_part_signals(smf, collect_parts(smf), out);
}

void convert(const Options& o, std::ostream& out, std::ostream& err) {
  const Smf smf = read_song(o.files[0], err);
  const std::vector<Part> parts = collect_parts(smf);
  const Choice choice = choose_melody(smf, parts, part_roles(smf, parts), o.selection);
  const Part& chosen = *choice.part;
  print_choice(smf, parts, choice, o, out, err);
  const TempoMap tempo = tempo_map(smf, chosen.track);
  const Metre metre(smf.division, time_signatures(smf, chosen.track));
  std::optional<Section> section;
  if (o.bars) {
    section = section_of(chosen, *o.bars, song_bars(smf, metre), metre);
    if (section->cut_short)
      err << "warning: --bars " << o.bars->first << "-" << o.bars->last << ": the song ends in bar "
          << section->bars.last << "; taken to its end\n";
    out << "bars: " << section->bars.first << " to " << section->bars.last << ", "
        << plural(static_cast<int>(section->part.notes.size()), "note", "notes") << "\n";
  }
  const Part& part = section ? section->part : chosen;
  std::vector<Change> changes;
  Outcome r = convert_part(part, o, smf.division, tempo, changes);
  // The silence left out is that from the first bar taken, not from the song's start.
  if (section) r.fit.leading_seconds -= tempo.seconds(metre.bar_start(section->bars.first)) * 100 / o.speed;
  print_changes(std::move(changes), metre, out);
  print_summary(r, o, out);
  print_listing_size(r.fit, metre, section ? section->bars.first : 1, out, err);
  tvc::write_whole_file(o.files[1], melody_bytes(r.fit), {o.files[0]});
  out << "wrote " << o.files[1] << "\n";
}

}  // namespace

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  return tvc::cli::run_program(kProgram, args, out, err, [&](tvc::cli::Arguments& arguments) {
    const Options options = parse_options(arguments);
    try {
      if (options.list)
        list(options, out, err);
      else if (options.features)
        features(options, out, err);
      else
        convert(options, out, err);
    } catch (const SmfError& e) {  // its message tells where in the file, not which file
      throw std::runtime_error(options.files[0] + ": " + e.what());
    }
  });
}

}  // namespace tvcmelody
