// tvcplay: renders a listing written by midi2tvc as the TVC would play it.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "listing.h"
#include "output_file.h"
#include "render.h"
#include "svg.h"
#include "wav.h"

namespace {

constexpr const char* kUsage =
    "Usage: tvcplay LISTING [WAV] [--svg SVG]\n"
    "Renders a TVC BASIC listing written by midi2tvc (tvcsound.txt) as the TVC plays it.\n"
    "  LISTING    the listing to read\n"
    "  WAV        write the sound as a WAV file (16-bit mono PCM, 44.1 kHz)\n"
    "  --svg SVG  draw the melody as a piano roll (an SVG picture)\n"
    "  --help     show this text\n"
    "At least one of WAV and --svg is needed. Prints the playing time and the number of\n"
    "notes and rests. A listing that TVC BASIC would not play is refused with the number\n"
    "of the line that is wrong, and nothing is written.\n";

// A type of its own so that main() can print the usage text for a wrong command line and leave it
// out when the run itself fails.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// With help set the other fields may be empty and have not been through check_paths(), so main()
// must look at help first.
struct Options {
  bool help = false;
  std::string listing;
  std::optional<std::string> wav;
  std::optional<std::string> svg;
};

bool same_file(const std::string& a, const std::string& b) {
  namespace fs = std::filesystem;
  std::error_code error;
  if (fs::equivalent(a, b, error)) return true;
  return fs::absolute(a, error).lexically_normal() == fs::absolute(b, error).lexically_normal();
}

void check_paths(const Options& options) {
  if (options.listing.empty()) throw UsageError("no listing given");
  if (!options.wav && !options.svg) throw UsageError("nothing to write: give a WAV file, --svg SVG or both");
  // Publishing renames the temporary file over its target, so an output that is the listing would
  // replace the source.
  for (const auto& out : {options.wav, options.svg})
    if (out && same_file(*out, options.listing)) throw UsageError("\"" + *out + "\" is the listing itself");
  if (options.wav && options.svg && same_file(*options.wav, *options.svg))
    throw UsageError("the WAV file and the SVG file are both \"" + *options.wav + "\"");
}

// Reads the arguments in order and checks the paths at the end, when all are known. The first path
// is the listing, the second the WAV file.
Options parse_arguments(const std::vector<std::string>& args) {
  Options options;
  std::vector<std::string> positional;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Returns at once, so what follows --help is not checked, while an error before it is still
    // reported.
    if (arg == "--help" || arg == "-h") {
      options.help = true;
      return options;
    }
    if (arg == "--svg") {
      if (i + 1 == args.size()) throw UsageError("--svg needs a file name");
      if (options.svg) throw UsageError("--svg is given twice");
      // Steps over the file name as well, so the loop does not read it again as a path or an
      // option.
      options.svg = args[++i];
    } else if (arg.size() > 1 && arg[0] == '-') {
      throw UsageError("unknown option " + arg);
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() > 2) throw UsageError("too many arguments: " + positional[2]);
  if (!positional.empty()) options.listing = positional[0];
  if (positional.size() == 2) options.wav = positional[1];
  check_paths(options);
  return options;
}

// The header goes first, as its bytes begin the file. It is worked out from the total units
// beforehand and agrees with the data because render() yields exactly sample_at(total_units)
// samples. The byte buffer is cleared for each block but keeps its capacity, so memory does not
// grow with the melody.
void write_wav(tvc::OutputFile& file, const tvcplay::Timeline& timeline,
               const std::array<std::uint8_t, tvc::kWavHeaderBytes>& header) {
  file.write(header.data(), header.size());
  std::vector<std::uint8_t> bytes;
  tvcplay::render(timeline, [&](std::span<const std::int16_t> samples) {
    bytes.clear();
    tvc::append_wav_samples(bytes, samples);
    file.write(bytes.data(), bytes.size());
  });
}

// The formats must match the field types: notes and rests are int, total_units is long long.
void print_summary(const tvcplay::Timeline& timeline, const Options& options) {
  std::printf("Notes: %d\nRests: %d\nPlaying time: %.3f s (%lld units of %.3f ms)\n", timeline.notes,
              timeline.rests, tvcplay::units_to_seconds(timeline.total_units), timeline.total_units,
              tvc::kUnitSeconds * 1000);
  if (options.wav) std::printf("Wrote %s\n", options.wav->c_str());
  if (options.svg) std::printf("Wrote %s\n", options.svg->c_str());
}

// Everything is rendered to temporary files first; only when all are complete do they
// take their names, so a failed run leaves no output behind.
void play(const Options& options) {
  // Reading and timing come before any output is opened, so a refused listing leaves existing
  // files as they were.
  const tvc::Listing listing = tvc::read_listing(options.listing);
  const tvcplay::Timeline timeline = tvcplay::make_timeline(listing.pairs);
  std::vector<std::unique_ptr<tvc::OutputFile>> outputs;
  if (options.wav) {
    // Made before the output file, so a sound too long for a WAV file fails with no temporary file
    // to remove.
    const auto header = tvc::wav_header(tvcplay::sample_at(timeline.total_units), tvcplay::kSampleRate);
    outputs.push_back(std::make_unique<tvc::OutputFile>(*options.wav));
    write_wav(*outputs.back(), timeline, header);
  }
  if (options.svg) {
    const std::string svg = tvcplay::piano_roll_svg(timeline, "Piano roll of " + options.listing);
    outputs.push_back(std::make_unique<tvc::OutputFile>(*options.svg));
    outputs.back()->write(svg.data(), svg.size());
  }
  // Two loops on purpose: every file is flushed and closed before the first takes its name. With a
  // single loop, a failure to finish the SVG would come after the WAV had already replaced its
  // target.
  for (auto& output : outputs) output->finish();
  for (auto& output : outputs) output->publish();
  print_summary(timeline, options);
}

// Returns the exit status, so that main() can report and leave in one statement.
int fail(const std::string& message) {
  std::fprintf(stderr, "tvcplay: %s\n", message.c_str());
  return 1;
}

}  // namespace

// Parsing has its own try block because its errors also print the usage text. The options are
// declared outside both blocks, as the handler for listing errors needs the listing's name.
int main(int argc, char** argv) {
  Options options;
  try {
    options = parse_arguments(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const UsageError& e) {
    std::fputs(kUsage, stderr);
    return fail(e.what());
  }
  if (options.help) {
    std::fputs(kUsage, stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  try {
    play(options);
  } catch (const tvc::ListingError& e) {
    // A positive line number puts the listing's name in front of the message; otherwise the
    // message stands alone.
    return fail(e.file_line() > 0 ? options.listing + ": " + e.what() : e.what());
  } catch (const std::exception& e) {
    return fail(e.what());
  }
  // Standard output is buffered, so a failed write, to a full disk for example, may show only at
  // this flush. The output files already have their names by then, but the exit status still tells
  // of the lost summary.
  if (std::fflush(stdout) != 0) return fail(std::string("cannot write the summary: ") + std::strerror(errno));
  return 0;
}
