// tvccas: a listing written by midi2tvc as a file the TVC loads.
#include "tvccas.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "cas.h"
#include "cli.h"
#include "listing.h"
#include "output_file.h"
#include "tape.h"
#include "tokenise.h"

namespace tvccas {

namespace {

constexpr const char* kUsage =
    "Usage: tvccas [--name NAME] [--autorun] LISTING [OUTPUT.cas|OUTPUT.wav]\n"
    "\n"
    "Converts a listing that midi2tvc wrote (\"tvcsound.txt\") into a file the TVC loads;\n"
    "the output's extension decides which:\n"
    "  .cas  the tokenised BASIC program, for TVC emulators\n"
    "  .wav  tape audio, to play into a real TVC's cassette input (LOAD, then RUN)\n"
    "Without OUTPUT, writes the .cas beside LISTING: tvcsound.txt gives tvcsound.cas.\n"
    "It takes only midi2tvc's listings, its eight player lines and its DATA lines: it is\n"
    "not a general TVC BASIC tokeniser, and refuses any other program.\n"
    "\n"
    "  --name NAME  the program's name on tape, up to 16 characters (.wav only;\n"
    "               default: the output's file name in upper case)\n"
    "  --autorun    start the program as soon as it has loaded\n"
    "  --help       show this text\n"
    "  --version    show the version\n";

constexpr tvc::cli::Program kProgram{"tvccas", kUsage};

using tvc::cli::UsageError;

enum class Output { Cas, Wav };

struct Options {
  // Every argument that is not an option, in the order given. Which are listings and which are
  // outputs is settled later by sort_files.
  std::vector<std::string> paths;
  // Unset and empty differ here: only an unset name is replaced by the default made from the
  // output's path.
  std::optional<std::string> name;
  bool autorun = false;
};

// One listing's conversion.
struct Job {
  std::string listing;
  std::string output;
  Output kind = Output::Cas;
};

// Lets output_kind compare in lower case, so that "SONG.WAV" counts as ".wav". The cast to
// unsigned char is needed because std::tolower is undefined for negative values, which a plain
// char may hold.
std::string lower_extension(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

Output output_kind(const std::string& path) {
  const std::string extension = lower_extension(path);
  if (extension == ".cas") return Output::Cas;
  if (extension == ".wav") return Output::Wav;
  throw UsageError("the output must end in .cas or .wav");
}

// Needs job.kind to be set already. The kind is tested before the characters, so a bad name given
// for a .cas output is reported as misplaced, not as badly spelt.
void check_name(const Options& options, const Job& job) {
  if (!options.name) return;
  if (job.kind != Output::Wav) throw UsageError("--name is for a .wav output: a .cas file holds no name");
  if (!tvccas::is_tape_name(*options.name))
    throw UsageError("the name must be at most 16 printable ASCII characters without '\"'");
}

Options parse_arguments(tvc::cli::Arguments& arguments) {
  Options options;
  std::vector<std::string>& paths = options.paths;
  while (arguments.next()) {
    const std::string& argument = arguments.current();
    if (!arguments.is_option()) {
      paths.push_back(argument);
    } else if (argument == "--autorun") {
      options.autorun = true;
    } else if (argument == "--name") {
      options.name = arguments.value("a name");
    } else {
      arguments.reject();
    }
  }
  // Only a missing path is caught here; a wrong extension shows up later, when job_of works out
  // the kind of each output.
  if (paths.empty()) throw UsageError("give a listing and an output file");
  return options;
}

// Without an output named, the .cas beside the listing.
Job job_of(const Options& options, const std::string& listing, const std::optional<std::string>& output) {
  // The argument of value_or is worked out even when an output was named, and is then dropped.
  Job job{listing, output.value_or(tvc::cli::beside(listing, ".cas"))};
  // Must come before check_name, which reads the kind; until this line it is Cas by default.
  job.kind = output_kind(job.output);
  check_name(options, job);
  return job;
}

void report_program(const std::string& output, const tvc::Bytes& program, std::ostream& out) {
  // The address of the last byte, hence the minus one: a program of 16 bytes at 1000h would end at
  // 100Fh. Adding one to it again gives the count of bytes from address 0.
  const unsigned last = tvc::kProgramAddress + static_cast<unsigned>(program.size()) - 1;
  out << "Wrote " << output << ": a BASIC program of " << program.size() << " bytes\n"
      << "Memory it needs: " << hex_address(tvc::kProgramAddress) << " to " << hex_address(last) << ", "
      << last + 1 << " bytes counted from address 0\n";
}

void report_tape(const std::string& name, const tvc::Bytes& wav, std::ostream& out) {
  char seconds[32];
  // Formatted apart from the stream, so that the caller's stream keeps its own number format:
  // 12.34 is shown as 12.3.
  std::snprintf(seconds, sizeof seconds, "%.1f", tvccas::wav_seconds(wav));
  out << "Name on tape: \"" << name << "\"\n"
      << "Tape playing time: " << seconds << " s\n";
}

// Reads, tokenises and measures the listing before convert touches the output, so a listing that
// is refused leaves no output behind. Both handlers put the listing's path into the error, which
// matters when one run converts several listings; other exceptions pass through as they are.
tvc::Bytes program_of(const std::string& path) {
  try {
    tvc::Bytes program = tvc::tokenise_program(tvc::read_listing(path));
    check_program_fits(program.size(), "tvcmelody --bars");
    return program;
  } catch (const tvc::ListingError& e) {
    throw tvc::in_listing(path, e);
  } catch (const std::length_error& e) {  // the program is too long for the TVC
    // The text from check_program_fits gives sizes and addresses but no file, so the path is put
    // in front.
    throw std::runtime_error(path + ": " + e.what());
  }
}

void convert(const Options& options, const Job& job, std::ostream& out) {
  const tvc::Bytes program = program_of(job.listing);
  if (job.kind == Output::Cas) {
    tvc::write_whole_file(job.output, tvccas::cas_file(program, options.autorun), {job.listing}, tvc::FileKind::Cas);
    // Reported only after the write has returned, so a write that throws prints no "Wrote" line.
    report_program(job.output, program, out);
    return;
  }
  // A name from the options has passed check_name in job_of; the default needs no check, as
  // default_tape_name keeps only characters that is_tape_name accepts and at most kMaxTapeName of
  // them.
  const std::string name = options.name.value_or(tvccas::default_tape_name(job.output));
  const tvc::Bytes wav = tvccas::tape_wav(tvccas::tape_blocks(program, name, options.autorun));
  tvc::write_whole_file(job.output, wav, {job.listing}, tvc::FileKind::Wav);
  report_program(job.output, program, out);
  report_tape(name, wav, out);
}

}  // namespace

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  return tvc::cli::run_program(kProgram, args, out, err, [&](tvc::cli::Arguments& arguments) {
    const Options options = parse_arguments(arguments);
    const tvc::cli::Files files =
        tvc::cli::sort_files(options.paths, {tvc::FileKind::Listing}, {tvc::FileKind::Cas, tvc::FileKind::Wav});
    // Tested ahead of convert_each, so the run stops before the first listing is converted.
    // check_name would come too late for that, as it runs only when a job is made.
    if (files.several && options.name) throw UsageError("--name is for a .wav output: a .cas file holds no name");
    // The job is built inside the callback, so each listing gets its own output, kind and name
    // check, while the options are shared by all.
    tvc::cli::convert_each(kProgram, files, out, err, [&](const std::string& listing, const auto& output, auto& report) {
      convert(options, job_of(options, listing, output), report);
    });
  });
}

}  // namespace tvccas
