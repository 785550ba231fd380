// tvcsong: a song the whole way to the TVC, its outputs written through libtvc's output
// files, all of them or none.
#include "app.h"

#include <memory>
#include <sstream>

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

// Every output goes to a temporary file first; only when all are complete do they take
// their names, so that a failed run leaves none of them behind.
void write_outputs(const std::vector<Output>& outputs, const std::string& input) {
  std::vector<std::unique_ptr<tvc::OutputFile>> files;
  for (const Output& o : outputs) {
    files.push_back(std::make_unique<tvc::OutputFile>(o.name, std::vector{input}));
    files.back()->write(o.bytes.data(), o.bytes.size());
  }
  for (auto& file : files) file->finish();
  for (auto& file : files) file->publish();
}

void convert(const Request& request, const std::string& input, std::ostream& out, std::ostream& err) {
  const Bytes bytes = tvc::read_file(input, tvcmelody::kMaxMidiFileBytes);
  Song song;
  std::ostringstream report;  // said once the outputs are complete
  take_song(bytes, input, request, false, song, report, err);
  write_outputs(song.outputs, input);
  out << report.str();
  for (const Output& o : song.outputs) out << "wrote " << o.name << "\n";
}

}  // namespace

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  return tvc::cli::run_program(kProgram, args, out, err, [&](tvc::cli::Arguments& arguments) {
    const Request request = read_request(arguments);
    if (request.files.empty()) throw UsageError("give the MIDI file to read");
    if (request.files.size() > 1) throw UsageError("too many arguments: " + request.files[1]);
    if (!request.list) check_names(outputs_asked(request, request.files[0], false));
    convert(request, request.files[0], out, err);
  });
}

}  // namespace tvcsong
