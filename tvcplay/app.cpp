// tvcplay: renders a listing written by midi2tvc as the TVC would play it.
#include "tvcplay.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli.h"
#include "listing.h"
#include "output_file.h"
#include "render.h"
#include "svg.h"
#include "text.h"
#include "wav.h"

namespace tvcplay {

namespace {

constexpr const char* kUsage =
    "Usage: tvcplay LISTING [WAV] [--svg SVG]\n"
    "Renders a TVC BASIC listing written by midi2tvc (tvcsound.txt) as the TVC plays it.\n"
    "  LISTING    the listing to read\n"
    "  WAV        write the sound as a WAV file (16-bit mono PCM, 44.1 kHz)\n"
    "  --svg SVG  draw the melody as a piano roll (an SVG picture)\n"
    "  --help     show this text\n"
    "  --version  show the version\n"
    "Without WAV and --svg, writes both beside LISTING: tvcsound.txt gives tvcsound.wav\n"
    "and tvcsound.svg. Prints the playing time and the number of notes and rests. A\n"
    "listing that TVC BASIC would not play is refused with the number of the line that\n"
    "is wrong, and nothing is written.\n";

constexpr tvc::cli::Program kProgram{"tvcplay", kUsage};

using tvc::cli::UsageError;

// The command line as read: paths keeps listings and a WAV name mixed, in the order given, and
// run() sorts them by kind afterwards.
struct Options {
  std::vector<std::string> paths;
  std::optional<std::string> svg;
};

// One listing's conversion.
struct Job {
  // job_of() leaves at least one of wav and svg set, and play() writes those that are set.
  std::string listing;
  std::optional<std::string> wav;
  std::optional<std::string> svg;
};

// Compares the two outputs with each other and does not look at the listing, which play() hands to
// the output files. With one output there is nothing to clash. Names spelled differently that
// same_file() still takes for one file get the message that shows both.
void check_paths(const Job& job) {
  if (!job.wav || !job.svg || !tvc::same_file(*job.wav, *job.svg)) return;
  if (*job.wav == *job.svg) throw UsageError("the WAV file and the SVG file are both \"" + *job.wav + "\"");
  throw UsageError("the WAV file \"" + *job.wav + "\" and the SVG file \"" + *job.svg + "\" are one file");
}

// Gathers paths without telling a listing from a WAV, and refuses a command line that has none. A
// second --svg is an error rather than a replacement, so the first name is not dropped silently.
Options parse_arguments(tvc::cli::Arguments& args) {
  Options options;
  std::vector<std::string>& positional = options.paths;
  while (args.next()) {
    if (!args.is_option()) {
      positional.push_back(args.current());
    } else if (args.current() == "--svg") {
      std::string svg = args.value("a file name");
      if (options.svg) throw UsageError("--svg is given twice");
      options.svg = std::move(svg);
    } else {
      args.reject();
    }
  }
  if (positional.empty()) throw UsageError("no listing given");
  return options;
}

// Without a WAV and an SVG named, both beside the listing.
Job job_of(const Options& options, const std::string& listing, const std::optional<std::string>& wav) {
  Job job{listing, wav, options.svg};
  // One named output turns both defaults off: song.txt with --svg roll.svg writes roll.svg and no
  // WAV.
  if (!job.wav && !job.svg) {
    job.wav = tvc::cli::beside(listing, ".wav");
    job.svg = tvc::cli::beside(listing, ".svg");
  }
  // Checked after the defaults are filled in, so that derived names pass the same test as given
  // ones.
  check_paths(job);
  return job;
}

void print_summary(const tvcplay::Timeline& timeline, const Job& options, std::ostream& out) {
  char time[96];
  // snprintf cuts the text at the buffer's size and still terminates it. The count of units is
  // printed between the two buffers, through trimmed_number().
  std::snprintf(time, sizeof time, "Playing time: %.3f s (", timeline.sound_units * tvc::kUnitSeconds);
  char unit[32];
  std::snprintf(unit, sizeof unit, " units of %.3f ms)\n", tvc::kUnitSeconds * 1000);
  out << "Notes: " << timeline.notes << "\nRests: " << timeline.rests << "\n"
      << time << tvc::trimmed_number(timeline.sound_units) << unit;
  if (options.wav) out << "Wrote " << *options.wav << "\n";
  if (options.svg) out << "Wrote " << *options.svg << "\n";
}

// Everything is rendered to temporary files first; only when all are complete do they
// take their names, so a failed run leaves no output behind.
void play(const Job& options, std::ostream& out) {
  // The listing is read and placed in time before an output file is made, so one that is refused
  // here has touched no output.
  const tvc::Listing listing = tvc::read_listing(options.listing);
  const tvcplay::Timeline timeline = tvcplay::listing_timeline(listing);
  std::vector<std::unique_ptr<tvc::OutputFile>> outputs;
  if (options.wav) {
    // The header needs just the total length, so a sound too long for a WAV file throws here,
    // before its temporary file is made or a sample is rendered.
    const auto header = tvcplay::wav_header_of(timeline);
    outputs.push_back(std::make_unique<tvc::OutputFile>(*options.wav, std::vector{options.listing}, tvc::FileKind::Wav));
    // Refers to the object the unique_ptr owns, not to the vector's slot, so it would stay valid
    // if the vector grew.
    tvc::OutputFile& file = *outputs.back();
    file.write(header.data(), header.size());
    tvcplay::render_wav_samples(timeline, [&](std::span<const std::uint8_t> bytes) { file.write(bytes.data(), bytes.size()); });
  }
  if (options.svg) {
    const std::string svg = tvcplay::piano_roll_svg(timeline, "Piano roll of " + options.listing);
    outputs.push_back(std::make_unique<tvc::OutputFile>(*options.svg, std::vector{options.listing}, tvc::FileKind::Svg));
    outputs.back()->write(svg.data(), svg.size());
  }
  // Reached once the chosen outputs are written in full. The summary follows it, so a failure here
  // prints no "Wrote" line.
  tvc::finish_and_publish_all(outputs);
  print_summary(timeline, options, out);
}

}  // namespace

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  return tvc::cli::run_program(kProgram, args, out, err, [&](tvc::cli::Arguments& arguments) {
    const Options options = parse_arguments(arguments);
    const tvc::cli::Files files =
        tvc::cli::sort_files(options.paths, {tvc::FileKind::Listing}, {tvc::FileKind::Wav, tvc::FileKind::Svg});
    // Tested before any conversion starts: the one --svg name would otherwise be the target of
    // every listing in turn.
    if (files.several && options.svg)
      throw UsageError("--svg names the SVG of one listing: several listings get theirs beside them");
    tvc::cli::convert_each(kProgram, files, out, err, [&](const std::string& listing, const auto& wav, auto& report, auto&) {
      // Stands outside the try, since a UsageError from it concerns the command line and not a
      // line of the listing.
      const Job job = job_of(options, listing, wav);
      try {
        play(job, report);
      } catch (const tvc::ListingError& e) {
        // Thrown on with the listing's name, since one run may convert several listings.
        throw tvc::in_listing(listing, e);
      }
    });
  });
}

}  // namespace tvcplay
