/*
 * Turns the bytes of one MIDI file into the finished outputs and the summary. read_request gathers
 * the options, and take_song checks the size and runs convert_song, which parses the song, makes
 * the melody and gets the listing from it. The timeline and the BASIC program both come from that
 * listing, and the .cas, the tape and the preview are built from them. A Song is filled along the
 * way: the parts and changes must be in it before the summary is printed, and the outputs go in
 * last. make_song wraps the same path for callers that want the result as a value.
 */
#include "song.h"

#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "cas.h"
#include "catalogue.h"
#include "in_memory.h"
#include "instruments.h"
#include "listing.h"
#include "listing_size.h"
#include "melody_of.h"
#include "picture.h"
#include "read_file.h"
#include "render.h"
#include "request.h"
#include "tape.h"
#include "tokenise.h"
#include "text.h"
#include "tvc_model.h"
#include "utf8_path.h"

namespace tvcsong {

namespace {

using tvc::cli::UsageError;

const std::string kUsage = std::string(
                               "usage: tvcsong [options] song.mid [more.mid ...]\n"
                               "       tvcsong --list song.mid\n"
                               "Takes the melody of a Standard MIDI File the whole way to the TVC: writes\n"
                               "song.cas (for emulators) and song.tape.wav (the tape sound for a real TVC)\n"
                               "beside song.mid. Given outputs below, it writes just those.\n"
                               "  --list              show the song's parts with their scores, write nothing\n") +
                           tvcmelody::kMelodyOptionsUsage +
                           "  --cas FILE          the .cas file, for emulators\n"
                           "  --tape FILE         the tape sound, a WAV file to play into a real TVC\n"
                           "  --listing FILE      the BASIC listing, midi2tvc's tvcsound.txt\n"
                           "  --preview FILE.wav  what the TVC plays, to listen to first\n"
                           "  --picture FILE.svg  the song's parts, the part taken and every change\n"
                           "  --melody FILE       the melody file, tvcmelody's song.melody.mid\n"
                           "  --verbose           list every change at its bar and beat\n"
                           "  --help, --version   show this text, or the version\n";

// This table and the next are indexed by the value of Kind, so their order must follow the enum. A
// new kind needs an entry in both and a larger kKinds; an entry left out would be a null pointer.
constexpr std::array<const char*, kKinds> kOptionOf{"--melody", "--listing", "--cas", "--tape", "--preview", "--picture"};
constexpr std::array<const char*, kKinds> kBesideOf{".melody.mid", ".txt", ".cas", ".tape.wav", ".preview.wav", ".svg"};

std::size_t index_of(Kind kind) { return static_cast<std::size_t>(kind); }

// Returns false when the argument is none of the output options, which lets read_request reject
// it. An option given twice is an error, so the first name is not silently replaced.
bool take_output_option(tvc::cli::Arguments& args, Request& r) {
  for (std::size_t k = 0; k < kKinds; ++k) {
    if (args.current() != kOptionOf[k]) continue;
    std::string name = args.value("a file name");
    if (r.names[k]) throw UsageError(args.current() + " is given twice");
    r.names[k] = std::move(name);
    return true;
  }
  return false;
}

using tvc::duration_text;
using tvc::plural;

// The share is a fraction of 1 and is rounded to a whole percent: 0.256 gives "26%".
std::string percent_text(double share) {
  char text[16];
  std::snprintf(text, sizeof text, "%.0f%%", 100 * share);
  return text;
}

// Copies the parts into rows, relying on m.roles having an entry for each part at the same index.
// Tracks and channels count from 0 in the melody code and from 1 in the rows.
void fill_parts(const tvcmelody::MadeMelody& m, Song& song) {
  for (std::size_t k = 0; k < m.parts.size(); ++k) {
    const tvcmelody::Part& p = m.parts[k];
    const bool drums = p.channel == tvcmelody::kDrumChannel;
    song.parts.push_back({static_cast<int>(p.track) + 1, p.channel + 1, tvcmelody::track_name(m.smf.tracks[p.track]),
                          tvcmelody::instrument_text(p.program, drums), static_cast<int>(p.notes.size()), drums,
                          m.roles[k].score, drums ? "drums" : m.roles[k].reason});
    // The choice points into m.parts, so the part is recognised by its address; p must stay a
    // reference, as a copy would never match. A null runner_up matches nothing and leaves
    // song.runner_up empty.
    if (&p == m.choice.part) song.chosen = k;
    if (&p == m.choice.runner_up) song.runner_up = k;
  }
  for (const tvcmelody::Change& c : m.changes) song.changes.push_back({m.metre->at(c.tick), c.text});
}

// Besides making the line, this stores the reason in song.reason. m.choice.part must not be null.
std::string part_line(const tvcmelody::MadeMelody& m, Song& song) {
  const tvcmelody::Part& part = *m.choice.part;
  const std::string name = tvcmelody::track_name(m.smf.tracks[part.track]);
  song.reason = m.reason;
  return "part: track " + std::to_string(part.track + 1) + (name.empty() ? "" : " \"" + name + "\"") + ", channel " +
         std::to_string(part.channel + 1) + ", " + plural(static_cast<int>(part.notes.size()), "note", "notes") +
         " (" + song.reason + ")\n";
}

// Expects fill_parts to have run, since the verbose list is read from song.changes. The hint about
// --verbose appears only when there are changes and they are not being listed already.
void print_summary(const tvcmelody::MadeMelody& m, const Request& r, const tvcplay::Timeline& timeline,
                   std::size_t program_bytes, Song& song, std::ostream& out) {
  out << part_line(m, song);
  if (m.section)
    out << "bars: " << m.section->bars.first << " to " << m.section->bars.last << ", "
        << plural(static_cast<int>(m.section->part.notes.size()), "note", "notes") << "\n";
  const tvcmelody::Outcome& o = m.outcome;
  out << "changes: " << tvcmelody::dropped_notes_text(o.voice) << ", " << o.voice.notes_cut << " cut, "
      << o.folded << " folded into range, " << o.fit.notes_split << " split, " << o.fit.short_rests_joined
      << " rests left out" << (r.verbose || m.changes.empty() ? "" : " (--verbose lists them)") << "\n";
  if (r.verbose)
    for (const ChangeRow& c : song.changes) out << "  " << c.where << ": " << c.text << "\n";
  // A positive number prints without a sign, so the plus is added by hand: 3 gives "+3", -2 gives
  // "-2".
  if (o.transpose != 0) out << "transposed: " << (o.transpose > 0 ? "+" : "") << o.transpose << " semitones\n";
  out << "playing time: " << duration_text(timeline.sound_units * tvc::kUnitSeconds) << " on the TVC, "
      << plural(timeline.notes, "note", "notes") << " and " << plural(timeline.rests, "rest", "rests") << "\n";
  // The address of the last byte, not the one after it: a program of 100 bytes ends 99 past
  // kProgramAddress.
  const unsigned last = tvc::kProgramAddress + static_cast<unsigned>(program_bytes) - 1;
  out << "program: " << program_bytes << " bytes, " << tvccas::hex_address(tvc::kProgramAddress) << " to "
      << tvccas::hex_address(last) << ", "
      << percent_text(static_cast<double>(program_bytes) / tvc::kMaxProgramBytes) << " of the "
      << tvc::kMaxProgramBytes << " bytes a TVC 64k runs\n";
}

// The advice for a melody too long for the TVC: the bars that fit, when some do.
std::string shorter_advice(const tvcmelody::MadeMelody& m) {
  const std::optional<std::uint64_t>& last = m.last_bar;
  // With bars 1 to 40 fitting, the advice is "--bars 1-40". When last_bar is empty or lies before
  // first_bar, not even one bar fits, and the option is named without a range.
  if (!last || *last < m.first_bar) return "--bars";
  return "--bars " + std::to_string(m.first_bar) + "-" + std::to_string(*last);
}

// The listing, as midi2tvc writes it from the melody file.
Bytes listing_of(const Bytes& melody, const std::string& file_name) {
  const midi2tvc::MemoryRun run = midi2tvc::run_in_memory(melody, "melody.mid");
  // A run that ends with status 0 but wrote no listing also counts as failed; midi2tvc's console
  // text goes into the error to tell why.
  if (run.status != 0 || !run.listing_written)
    throw std::runtime_error(file_name + ": midi2tvc wrote no listing: " + run.console);
  return run.listing;
}

bool wanted(const std::vector<Output>& outputs, Kind kind) {
  for (const Output& o : outputs)
    if (o.kind == kind) return true;
  return false;
}

}  // namespace

// The extern declaration in request.h gives this constant external linkage. Without it a const at
// namespace scope would be local to this file, and app.cpp could not link to it.
const tvc::cli::Program kProgram{"tvcsong", kUsage};

// Each option is offered to the melody options first and to the output options only if those
// decline it; one that neither takes is rejected.
Request read_request(tvc::cli::Arguments& args) {
  Request r;
  while (args.next()) {
    const std::string& arg = args.current();
    if (!args.is_option())
      r.files.push_back(arg);
    else if (arg == "--list")
      r.list = true;
    else if (arg == "--verbose")
      r.verbose = true;
    else if (!tvcmelody::take_melody_option(args, r.melody) && !take_output_option(args, r))
      args.reject();
  }
  return r;
}

// A single named output switches off the default pair: --picture a.svg alone makes just the
// picture. With every_output all kinds are made, and the names given still apply. The bytes are
// left empty for convert_song to fill; run in app.cpp uses the same list beforehand to find
// clashing names.
std::vector<Output> outputs_asked(const Request& r, const std::string& file_name, bool every_output) {
  bool named = false;
  for (const auto& name : r.names) named = named || name.has_value();
  std::vector<Output> outputs;
  for (std::size_t k = 0; k < kKinds; ++k) {
    const Kind kind = static_cast<Kind>(k);
    const bool by_default = !named && (kind == Kind::cas || kind == Kind::tape);
    if (r.names[k] || by_default || every_output)
      outputs.push_back({kind, r.names[k].value_or(default_name(file_name, kind)), {}});
  }
  return outputs;
}

void convert_song(const Bytes& bytes, const std::string& file_name, const Request& r, bool every_output, Song& song,
                  std::ostream& out, std::ostream& err) {
  const tvcmelody::Smf smf = tvcmelody::parse_smf(bytes);
  tvcmelody::print_warnings(smf, err);
  // Printed into a string first because the text is kept in song.catalogue and, with --list, also
  // goes to out. With --list the work ends here, before any melody is made.
  if (r.list || every_output) {
    std::ostringstream catalogue;
    tvcmelody::print_catalogue(file_name, smf, tvcmelody::collect_parts(smf), catalogue);
    song.catalogue = catalogue.str();
    if (r.list) {
      out << song.catalogue;
      return;
    }
  }
  std::ostringstream melody_report;  // tvcmelody's; the summary below says what counts
  const auto m = tvcmelody::melody_of(smf, r.melody, melody_report, err);
  fill_parts(*m, song);
  std::vector<Output> outputs = outputs_asked(r, file_name, every_output);
  const tvcmelody::ListingSize& size = m->listing;
  const bool plays = wanted(outputs, Kind::cas) || wanted(outputs, Kind::tape) || wanted(outputs, Kind::preview);
  // Only the outputs that hold the program or its sound need it to fit the TVC, so a song that is
  // too long can still give its melody, listing or picture.
  if (plays && !size.fits()) {
    try {
      // size.fits() has already said no. If past_memory() is false, basic_bytes is not what
      // exceeds the limit, so the largest possible size is passed instead.
      tvccas::check_program_fits(size.past_memory() ? size.basic_bytes : SIZE_MAX, shorter_advice(*m));
    } catch (const std::length_error& e) {
      throw std::runtime_error(file_name + ": " + e.what());
    }
  }
  const Bytes listing = listing_of(m->bytes, file_name);
  // The view copies nothing: it looks into listing, which stays alive and unchanged to the end of
  // this function.
  const tvc::Listing parsed =
      tvc::parse_listing(std::string_view(reinterpret_cast<const char*>(listing.data()), listing.size()));
  // The timeline and the program are made whatever outputs are asked for, because the summary
  // reports the playing time and the program's size.
  const tvcplay::Timeline timeline = tvcplay::listing_timeline(parsed);
  const Bytes program = tvc::tokenise_program(parsed);
  for (Output& o : outputs) {
    switch (o.kind) {
      case Kind::melody: o.bytes = m->bytes; break;
      case Kind::listing: o.bytes = listing; break;
      case Kind::cas: o.bytes = tvccas::cas_file(program, false); break;
      case Kind::tape:
        o.bytes = tvccas::tape_wav(tvccas::tape_blocks(program, tvccas::default_tape_name(file_name), false));
        break;
      case Kind::preview: {
        // The header goes first and already holds the sizes, worked out from the timeline; the
        // samples are then appended piece by piece as they are rendered.
        const auto header = tvcplay::wav_header_of(timeline);
        o.bytes.assign(header.begin(), header.end());
        tvcplay::render_wav_samples(timeline, [&](std::span<const std::uint8_t> samples) {
          o.bytes.insert(o.bytes.end(), samples.begin(), samples.end());
        });
        break;
      }
      case Kind::picture: {
        // Only the last part of the path is shown in the picture: "music/song.mid" becomes
        // "song.mid".
        const std::string svg = tvcmelody::song_picture(*m, tvc::utf8_name(tvc::utf8_path(file_name).filename()));
        o.bytes.assign(svg.begin(), svg.end());
        break;
      }
    }
  }
  print_summary(*m, r, timeline, program.size(), song, out);
  // Done last, so an exception in any step above leaves song.outputs empty.
  song.outputs = std::move(outputs);
}

void take_song(const Bytes& bytes, const std::string& file_name, const Request& r, bool every_output, Song& song,
               std::ostream& out, std::ostream& err) {
  // The command has a limit when it reads the file, but make_song is handed its bytes directly, so
  // the size is checked here for both. A song of exactly the limit passes.
  if (bytes.size() > tvc::kMaxMidiFileBytes) throw tvc::too_large(file_name, tvc::kMaxMidiFileBytes);
  tvcmelody::naming_the_song(file_name, [&] { convert_song(bytes, file_name, r, every_output, song, out, err); });
}

// The pointer leads into outputs, so it lasts only until that vector changes or the Song goes
// away. It is null when the kind was not made.
const Output* Song::output(Kind kind) const {
  for (const Output& o : outputs)
    if (o.kind == kind) return &o;
  return nullptr;
}

std::string default_name(const std::string& file_name, Kind kind) {
  return tvc::cli::beside(file_name, kBesideOf[index_of(kind)]);
}

Song make_song(const Bytes& bytes, const std::string& file_name, const std::vector<std::string>& options,
               bool every_output) {
  Song song;
  std::ostringstream out, err;
  // Runs through the same run_program as the command, with string streams in place of the console,
  // so the status and the wording agree. A file name among the options is refused, as the song
  // comes as bytes.
  song.status = tvc::cli::run_program(kProgram, options, out, err, [&](tvc::cli::Arguments& args) {
    const Request request = read_request(args);
    if (!request.files.empty()) throw UsageError("the options name no song: \"" + request.files[0] + "\"");
    take_song(bytes, file_name, request, every_output, song, out, err);
  });
  song.report = out.str();
  song.messages = err.str();
  const std::string head = std::string(kProgram.name) + ": ";
  // Warnings may stand before the error, so this looks for the program's name at the start of the
  // text or of a later line. In "warning\ntvcsong: bad" the newline is found at 7 and the error is
  // taken from 8 to the end, with any usage text after it.
  const std::size_t at = song.messages.starts_with(head) ? 0 : song.messages.find("\n" + head);
  if (song.status != 0 && at != std::string::npos) song.error = song.messages.substr(at == 0 ? 0 : at + 1);
  if (song.status != 0) song.outputs.clear();
  return song;
}

}  // namespace tvcsong
