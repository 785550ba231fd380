// tvccas: a listing written by midi2tvc as a file the TVC loads.
#include <cctype>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "cas.h"
#include "listing.h"
#include "output_file.h"
#include "tape.h"
#include "tokenise.h"

namespace {

constexpr const char* kUsage =
    "Usage: tvccas [--name NAME] [--autorun] LISTING OUTPUT.cas|OUTPUT.wav\n"
    "\n"
    "Converts a listing that midi2tvc wrote (\"tvcsound.txt\") into a file the TVC loads;\n"
    "the output's extension decides which:\n"
    "  .cas  the tokenised BASIC program, for TVC emulators\n"
    "  .wav  tape audio, to play into a real TVC's cassette input (LOAD, then RUN)\n"
    "It takes only midi2tvc's listings, its eight player lines and its DATA lines: it is\n"
    "not a general TVC BASIC tokeniser, and refuses any other program.\n"
    "\n"
    "  --name NAME  the program's name on tape, up to 16 characters (.wav only;\n"
    "               default: the output's file name in upper case)\n"
    "  --autorun    start the program as soon as it has loaded\n"
    "  --help       show this text\n";

// Marks errors in the command line, which run answers with the usage text; failures of the
// conversion get a single line instead.
class UsageError : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

enum class Output { Cas, Wav };

struct Options {
  std::string listing;
  std::string output;
  // Follows from the output's extension; parse_arguments sets it before check_name reads it.
  Output kind = Output::Cas;
  std::optional<std::string> name;
  bool autorun = false;
  // When set, parse_arguments returns early and the paths stay empty, so run must test this before
  // it calls convert.
  bool help = false;
};

std::string lower_extension(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  // std::tolower takes only values of unsigned char or EOF, so a byte above 7Fh in the path has to
  // be cast first.
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

// The extension alone decides; a path without one gives an empty string and is refused like any
// unknown extension.
Output output_kind(const std::string& path) {
  const std::string extension = lower_extension(path);
  if (extension == ".cas") return Output::Cas;
  if (extension == ".wav") return Output::Wav;
  throw UsageError("the output must end in .cas or .wav");
}

// Without --name there is nothing to check, as convert then makes a name that fits. Otherwise the
// output must be a .wav and the name must suit the tape.
void check_name(const Options& options) {
  if (!options.name) return;
  if (options.kind != Output::Wav) throw UsageError("--name is for a .wav output: a .cas file holds no name");
  if (!tvccas::is_tape_name(*options.name))
    throw UsageError("the name must be at most 16 printable ASCII characters without '\"'");
}

// Options and paths may be mixed in any order, so the paths are collected first and given their
// roles after the loop. Throws UsageError at the first fault it meets.
Options parse_arguments(const std::vector<std::string>& arguments) {
  Options options;
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--help" || argument == "-h") {
      // The loop goes on after this, so an unknown option later in the line is still an error,
      // even with --help.
      options.help = true;
    } else if (argument == "--autorun") {
      options.autorun = true;
    } else if (argument == "--name") {
      // Steps onto the next argument and takes it whatever it looks like: in "--name --autorun"
      // the name is "--autorun". The comparison catches --name as the last argument, before the
      // index is used.
      if (++i == arguments.size()) throw UsageError("--name needs a name");
      options.name = arguments[i];
    } else if (argument.size() > 1 && argument[0] == '-') {
      // The size test lets a lone "-" through, which then counts as a path.
      throw UsageError("unknown option " + argument);
    } else {
      paths.push_back(argument);
    }
  }
  // Must come before the count of paths, or --help alone would fail for want of a listing.
  if (options.help) return options;
  if (paths.size() != 2) throw UsageError("give a listing and an output file");
  // The order gives the roles: the first path is read, the second written. Given the wrong way
  // round, a listing ending in .txt is refused by output_kind before anything is read.
  options.listing = paths[0];
  options.output = paths[1];
  options.kind = output_kind(options.output);
  check_name(options);
  return options;
}

std::string hex_address(unsigned address) {
  char text[8];
  std::snprintf(text, sizeof text, "%04Xh", address);
  return text;
}

void report_program(const std::string& output, const tvccas::Bytes& program) {
  // The last address is inclusive, so a program of one byte ends where it starts.
  const unsigned last = tvccas::kProgramAddress + static_cast<unsigned>(program.size()) - 1;
  std::cout << "Wrote " << output << ": a BASIC program of " << program.size() << " bytes\n"
            << "Memory it needs: " << hex_address(tvccas::kProgramAddress) << " to "
            << hex_address(last) << ", " << last + 1 << " bytes counted from address 0\n";
}

void report_tape(const std::string& name, const tvccas::Bytes& wav) {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.1f", tvccas::wav_seconds(wav));
  std::cout << "Name on tape: \"" << name << "\"\n"
            << "Tape playing time: " << seconds << " s\n";
}

// Takes options that parse_arguments has checked. The listing is read and tokenised in full before
// the output is written, and the reports follow the write, so an exception on the way prints no
// success line. Errors are left to run.
int convert(const Options& options) {
  const tvc::Listing listing = tvc::read_listing(options.listing);
  const tvccas::Bytes program = tvccas::tokenise_program(listing);
  if (options.kind == Output::Cas) {
    tvc::write_whole_file(options.output, tvccas::cas_file(program, options.autorun), {options.listing});
    report_program(options.output, program);
    return 0;
  }
  // Only an unset name falls back to the default; an empty one given with --name is kept, as
  // is_tape_name accepts it.
  const std::string name = options.name.value_or(tvccas::default_tape_name(options.output));
  const tvccas::Bytes wav = tvccas::tape_wav(tvccas::tape_blocks(program, name, options.autorun));
  tvc::write_whole_file(options.output, wav, {options.listing});
  report_program(options.output, program);
  report_tape(name, wav);
  return 0;
}

// Turns every outcome into an exit status: 0 for success or help, 1 for a faulty command line or a
// failed conversion. Parsing has a try block of its own because only its errors are followed by
// the usage text.
int run(const std::vector<std::string>& arguments) {
  Options options;
  try {
    options = parse_arguments(arguments);
  } catch (const UsageError& error) {
    std::cerr << "tvccas: " << error.what() << "\n\n" << kUsage;
    return 1;
  }
  if (options.help) {
    std::cout << kUsage;
    return 0;
  }
  try {
    return convert(options);
  } catch (const tvc::ListingError& error) {  // its text names the line
    // A listing's error does not name the file, so the path is added. The handlers are tried in
    // order, so this one has to stand before the general one.
    std::cerr << "tvccas: " << options.listing << ": " << error.what() << '\n';
    return 1;
  } catch (const std::exception& error) {  // a FileError's text names its file
    std::cerr << "tvccas: " << error.what() << '\n';
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int status = run(std::vector<std::string>(argv + 1, argv + argc));
  // Output may still sit in the buffer, and a full disk behind a redirected stdout shows only when
  // it is written. Flushing first lets the next line see that failure and turn a status of 0 into
  // 1.
  std::cout.flush();
  return std::cout ? status : 1;
}
