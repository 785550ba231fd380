// tvcsong: a song the whole way to the TVC, its outputs written through libtvc's output
// files, all of them or none.
#include "app.h"

#include "output_file.h"
#include "read_file.h"
#include "request.h"
#include "smf.h"

namespace tvcsong {

namespace {

using tvc::cli::UsageError;

// Two outputs of one name would overwrite each other.
void check_names(const std::vector<Output>& outputs) {
  for (std::size_t a = 0; a < outputs.size(); ++a)
    for (std::size_t b = a + 1; b < outputs.size(); ++b)
      if (tvc::same_file(outputs[a].name, outputs[b].name))
        throw UsageError("two outputs are both \"" + outputs[b].name + "\"");
}

constexpr tvc::FileKind kFileKindOf[kKinds] = {tvc::FileKind::Melody, tvc::FileKind::Listing, tvc::FileKind::Cas,
                                               tvc::FileKind::Wav,    tvc::FileKind::Wav,     tvc::FileKind::Svg};

// Every output goes to a temporary file first; only when all are complete do they take
// their names, so that a failed run leaves none of them behind.
void write_outputs(const std::vector<Output>& outputs, const std::string& input) {
  std::vector<tvc::WholeFile> files;
  for (const Output& o : outputs) files.push_back({o.name, o.bytes, kFileKindOf[static_cast<std::size_t>(o.kind)]});
  tvc::write_whole_files(files, {input});
}

// One song: its report is held by the frame until its outputs are complete.
void convert(const Request& request, const std::string& input, std::ostream& report, std::ostream& err) {
  const Bytes bytes = tvc::read_file(input, tvcmelody::kMaxMidiFileBytes);
  Song song;
  take_song(bytes, input, request, false, song, report, err);
  write_outputs(song.outputs, input);
  for (const Output& o : song.outputs) report << "wrote " << o.name << "\n";
}

bool names_an_output(const Request& request) {
  for (const auto& name : request.names)
    if (name) return true;
  return false;
}

}  // namespace

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  return tvc::cli::run_program(kProgram, args, out, err, [&](tvc::cli::Arguments& arguments) {
    const Request request = read_request(arguments);
    if (request.files.empty()) throw UsageError("give the MIDI file to read");
    if (request.list) {
      if (request.files.size() != 1) throw UsageError("--list takes one file");
      return convert(request, request.files[0], out, err);
    }
    const tvc::cli::Files files = tvc::cli::sort_files(
        request.files, {tvc::FileKind::Song, tvc::FileKind::Melody},
        {tvc::FileKind::Listing, tvc::FileKind::Cas, tvc::FileKind::Wav, tvc::FileKind::Svg});
    if (files.output) throw UsageError("give only songs: --cas, --tape and the other options name the outputs");
    if (files.several && names_an_output(request))
      throw UsageError("the output options name one song's outputs: give one song, or none of them");
    for (const std::string& song : files.inputs) check_names(outputs_asked(request, song, false));
    tvc::cli::convert_each(kProgram, files, out, err,
                           [&](const std::string& song, const auto&, auto& report, auto& warnings) {
                             convert(request, song, report, warnings);
                           });
  });
}

}  // namespace tvcsong
