#include "app.h"

#include <optional>
#include <stdexcept>

#include "catalogue.h"
#include "cli.h"
#include "melody_of.h"
#include "output_file.h"
#include "picture.h"
#include "smf.h"
#include "utf8_path.h"

namespace tvcmelody {

namespace {

const std::string kUsage = std::string(
                               "usage: tvcmelody [options] song.mid [melody.mid]\n"
                               "       tvcmelody --list song.mid\n"
                               "Writes the melody of any Standard MIDI File as the one-voice file midi2tvc reads;\n"
                               "without melody.mid, as song.melody.mid beside song.mid.\n"
                               "  --list              show the tracks, channels and tempo changes, write nothing\n") +
                           kMelodyOptionsUsage +
                           "  --picture FILE.svg  also draw the song's parts, the part taken and every change\n"
                           "  --help, --version   show this text, or the version\n";

const tvc::cli::Program kProgram{"tvcmelody", kUsage};

using tvc::cli::UsageError;

struct Options {
  bool list = false;
  MelodyOptions melody;
  std::optional<std::string> picture;
  std::vector<std::string> files;
};

Options parse_options(tvc::cli::Arguments& args) {
  Options o;
  while (args.next()) {
    const std::string& arg = args.current();
    if (!args.is_option())
      o.files.push_back(arg);
    else if (arg == "--list")
      o.list = true;
    else if (arg == "--picture")
      o.picture = args.value("a file name");
    else if (!take_melody_option(args, o.melody))
      args.reject();
  }
  if (o.list) {
    if (o.files.size() != 1) throw UsageError("--list takes one file");
    if (o.picture) throw UsageError("--list writes nothing: --picture is for a conversion");
  } else {
    if (o.files.size() == 1) o.files.push_back(tvc::cli::beside(o.files[0], ".melody.mid"));  // a drop onto the program
    if (o.files.size() != 2) throw UsageError("give the MIDI file to read and the melody file to write");
    if (o.picture && tvc::same_file(o.files[1], *o.picture))
      throw UsageError("the melody file and the picture are both \"" + *o.picture + "\"");
  }
  return o;
}

// The file, and a warning for each defect read past.
Smf read_song(const std::string& path, std::ostream& err) {
  Smf smf = read_smf(path);
  print_warnings(smf, err);
  return smf;
}

void list(const Options& o, std::ostream& out, std::ostream& err) {
  const Smf smf = read_song(o.files[0], err);
  print_catalogue(o.files[0], smf, collect_parts(smf), out);
}

void convert(const Options& o, std::ostream& out, std::ostream& err) {
  const Smf smf = read_song(o.files[0], err);
  const auto melody = melody_of(smf, o.melody, out, err);
  if (!o.picture) {
    tvc::write_whole_file(o.files[1], melody->bytes, {o.files[0]});
    out << "wrote " << o.files[1] << "\n";
    return;
  }
  const std::string svg = song_picture(*melody, tvc::utf8_name(tvc::utf8_path(o.files[0]).filename()));
  tvc::OutputFile melody_file(o.files[1], {o.files[0]}), picture(*o.picture, {o.files[0]});
  melody_file.write(melody->bytes.data(), melody->bytes.size());
  picture.write(svg.data(), svg.size());
  melody_file.finish();
  picture.finish();
  melody_file.publish();
  picture.publish();
  out << "wrote " << o.files[1] << "\nwrote " << *o.picture << "\n";
}

}  // namespace

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  return tvc::cli::run_program(kProgram, args, out, err, [&](tvc::cli::Arguments& arguments) {
    const Options options = parse_options(arguments);
    try {
      if (options.list)
        list(options, out, err);
      else
        convert(options, out, err);
    } catch (const SmfError& e) {  // its message tells where in the file, not which file
      throw std::runtime_error(options.files[0] + ": " + e.what());
    }
  });
}

}  // namespace tvcmelody
