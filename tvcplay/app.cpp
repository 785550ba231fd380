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

struct Options {
  std::string listing;
  std::optional<std::string> wav;
  std::optional<std::string> svg;
};

void check_paths(const Options& options) {
  if (options.wav && options.svg && tvc::same_file(*options.wav, *options.svg))
    throw UsageError("the WAV file and the SVG file are both \"" + *options.wav + "\"");
}

Options parse_arguments(tvc::cli::Arguments& args) {
  Options options;
  std::vector<std::string> positional;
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
  if (positional.size() > 2) throw UsageError("too many arguments: " + positional[2]);
  options.listing = positional[0];
  if (positional.size() == 2) options.wav = positional[1];
  if (!options.wav && !options.svg) {  // a drop onto the program
    options.wav = tvc::cli::beside(options.listing, ".wav");
    options.svg = tvc::cli::beside(options.listing, ".svg");
  }
  check_paths(options);
  return options;
}

void print_summary(const tvcplay::Timeline& timeline, const Options& options, std::ostream& out) {
  char time[96];
  std::snprintf(time, sizeof time, "Playing time: %.3f s (%lld units of %.3f ms)\n",
                tvcplay::units_to_seconds(timeline.total_units), timeline.total_units, tvc::kUnitSeconds * 1000);
  out << "Notes: " << timeline.notes << "\nRests: " << timeline.rests << "\n" << time;
  if (options.wav) out << "Wrote " << *options.wav << "\n";
  if (options.svg) out << "Wrote " << *options.svg << "\n";
}

// Everything is rendered to temporary files first; only when all are complete do they
// take their names, so a failed run leaves no output behind.
void play(const Options& options, std::ostream& out) {
  const tvc::Listing listing = tvc::read_listing(options.listing);
  const tvcplay::Timeline timeline = tvcplay::make_timeline(listing.pairs);
  std::vector<std::unique_ptr<tvc::OutputFile>> outputs;
  if (options.wav) {
    const auto header = tvcplay::wav_header_of(timeline);
    outputs.push_back(std::make_unique<tvc::OutputFile>(*options.wav, std::vector{options.listing}));
    tvc::OutputFile& file = *outputs.back();
    file.write(header.data(), header.size());
    tvcplay::render_wav_samples(timeline, [&](std::span<const std::uint8_t> bytes) { file.write(bytes.data(), bytes.size()); });
  }
  if (options.svg) {
    const std::string svg = tvcplay::piano_roll_svg(timeline, "Piano roll of " + options.listing);
    outputs.push_back(std::make_unique<tvc::OutputFile>(*options.svg, std::vector{options.listing}));
    outputs.back()->write(svg.data(), svg.size());
  }
  for (auto& output : outputs) output->finish();
  for (auto& output : outputs) output->publish();
  print_summary(timeline, options, out);
}

}  // namespace

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  return tvc::cli::run_program(kProgram, args, out, err, [&](tvc::cli::Arguments& arguments) {
    const Options options = parse_arguments(arguments);
    try {
      play(options, out);
    } catch (const tvc::ListingError& e) {
      throw tvc::in_listing(options.listing, e);
    }
  });
}

}  // namespace tvcplay
