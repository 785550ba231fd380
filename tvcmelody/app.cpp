/*
 * Turns the command's arguments into one of three jobs: printing a song's catalogue, writing its
 * part signals, or converting songs to melody files. Options are parsed and checked for conflicts
 * before a song is read. Each job then reads its song through read_song, which reports defects as
 * warnings. A conversion builds its melody and any picture in memory before it writes them in one
 * call. All of this runs inside the callback given to run_program, whose result is the exit
 * status.
 */
#include "app.h"

#include <optional>
#include <stdexcept>

#include "catalogue.h"
#include "cli.h"
#include "melody_of.h"
#include "output_file.h"
#include "parts.h"
#include "picture.h"
#include "role.h"
#include "smf.h"
#include "utf8_path.h"

namespace tvcmelody {

namespace {

const std::string kUsage = std::string(
                               "usage: tvcmelody [options] song.mid [melody.mid]\n"
                               "       tvcmelody --list song.mid\n"
                               "       tvcmelody --features song.mid\n"
                               "Writes the melody of any Standard MIDI File as the one-voice file midi2tvc reads;\n"
                               "without melody.mid, as song.melody.mid beside song.mid.\n"
                               "  --list              show the tracks, channels and tempo changes, write nothing\n"
                               "  --features          write the signals the choice of the melody weighs, a CSV row a part\n") +
                           kMelodyOptionsUsage +
                           "  --picture FILE.svg  also draw the song's parts, the part taken and every change\n"
                           "  --help, --version   show this text, or the version\n";

// Must stay below kUsage: namespace-scope objects of one source file are initialised from top to
// bottom, and this one reads that string.
const tvc::cli::Program kProgram{"tvcmelody", kUsage};

using tvc::cli::UsageError;

struct Options {
  bool list = false;
  bool features = false;
  MelodyOptions melody;
  std::optional<std::string> picture;
  std::vector<std::string> files;
};

// Arguments that are not options collect in the order given, and a repeated --picture replaces the
// earlier name. The melody options are tried after the command's own, and what they do not take
// either is rejected.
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
    else if (arg == "--picture")
      o.picture = args.value("a file name");
    else if (!take_melody_option(args, o.melody))
      args.reject();
  }
  // Comes first, so that the messages below can tell from o.list alone which of the two options
  // was given.
  if (o.list && o.features) throw UsageError("give --list or --features, not both");
  if ((o.list || o.features) && o.files.size() != 1)
    throw UsageError(std::string(o.list ? "--list" : "--features") + " takes one file");
  // Past this check files[0] exists, which run relies on for --list and --features.
  if (o.files.empty()) throw UsageError("give the MIDI file to read and the melody file to write");
  if ((o.list || o.features) && o.picture)
    throw UsageError(std::string(o.list ? "--list" : "--features") + " writes nothing: --picture is for a conversion");
  return o;
}

// The file, and a warning for each defect read past.
Smf read_song(const std::string& path, std::ostream& err) {
  Smf smf = read_smf(path);
  print_warnings(smf, err);
  return smf;
}

void list(const std::string& song, std::ostream& out, std::ostream& err) {
  const Smf smf = read_song(song, err);
  print_catalogue(song, smf, collect_parts(smf), out);
}

void features(const std::string& song, std::ostream& out, std::ostream& err) {
  const Smf smf = read_song(song, err);
  print_part_signals(smf, collect_parts(smf), out);
}

// Nothing is written until the melody and the picture both exist, so a failure in making either
// leaves no output from this song.
void convert(const Options& o, const std::string& song, const std::string& melody, std::ostream& out,
             std::ostream& err) {
  const Smf smf = read_song(song, err);
  const auto made = melody_of(smf, o.melody, out, err);
  std::vector<tvc::WholeFile> files{{melody, made->bytes, tvc::FileKind::Melody}};
  // Declared outside the if because the span below points into it: its bytes must last until
  // write_whole_files returns.
  std::string svg;
  if (o.picture) {
    svg = song_picture(*made, tvc::utf8_name(tvc::utf8_path(song).filename()));
    files.push_back({*o.picture, std::span(reinterpret_cast<const std::uint8_t*>(svg.data()), svg.size()), tvc::FileKind::Svg});
  }
  tvc::write_whole_files(files, {song});
  // Reached only when the write did not throw, so a file is not reported as written after a
  // failure.
  for (const tvc::WholeFile& f : files) out << "wrote " << f.path << "\n";
}

// One song's picture, under a name of its own.
void check_picture(const tvc::cli::Files& files, const std::string& picture) {
  if (files.inputs.size() != 1) throw UsageError("--picture draws one song");
  // Without a named output this compares the default name: for song.mid, a picture called
  // song.melody.mid beside it is refused. The default must be formed as run forms it for convert,
  // or the clash would go unnoticed.
  if (tvc::same_file(files.output.value_or(tvc::cli::beside(files.inputs[0], ".melody.mid")), picture))
    throw UsageError("the melody file and the picture are both \"" + picture + "\"");
}

}  // namespace

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  return tvc::cli::run_program(kProgram, args, out, err, [&](tvc::cli::Arguments& arguments) {
    const Options options = parse_options(arguments);
    // The two reporting jobs return before sort_files, which is needed only to tell a conversion's
    // songs from its output.
    if (options.list) return naming_the_song(options.files[0], [&] { list(options.files[0], out, err); });
    if (options.features) return naming_the_song(options.files[0], [&] { features(options.files[0], out, err); });
    const tvc::cli::Files files = tvc::cli::sort_files(options.files, {tvc::FileKind::Song}, {tvc::FileKind::Melody});
    if (options.picture) check_picture(files, *options.picture);
    // Called with one song at a time. The report and warnings streams handed in stand in for out
    // and err, so convert must write to them; a song without a named melody gets its name from the
    // song's own.
    tvc::cli::convert_each(kProgram, files, out, err, [&](const std::string& song, const auto& melody, auto& report, auto& warnings) {
      naming_the_song(song, [&] {
        convert(options, song, melody.value_or(tvc::cli::beside(song, ".melody.mid")), report, warnings);
      });
    });
  });
}

}  // namespace tvcmelody
