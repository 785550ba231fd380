// The page's one way into the programs: a song's bytes and the options in, everything the
// page shows and offers out, as one JSON text and the outputs' bytes. The work is done by
// the programs' own code, run in process over the in-memory file system of the WebAssembly
// build; the page holds no conversion of its own.
#include <emscripten/emscripten.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app.h"
#include "in_memory.h"
#include "read_file.h"
#include "tape.h"
#include "tvccas.h"
#include "tvcplay.h"
#include "output_file.h"

namespace {

// Where the song and its outputs live while a conversion runs.
constexpr const char* kFolder = "/song";
constexpr std::size_t kReadLimit = std::size_t{1} << 30;  // a long song's preview is large

// The page shows how far a conversion has come: done of steps.
EM_JS(void, report_progress, (int done, int steps, const char* what), {
  Module["onProgress"](done, steps, UTF8ToString(what));
});

struct Output {
  std::string role;  // what the page does with it: "melody", "listing", "preview", "picture", "cas", "tape"
  std::string name;  // the file name a download gets
  std::vector<std::uint8_t> bytes;
};

struct Result {
  int status = 0;        // the command line's exit status
  std::string error;     // what the command line prints on standard error
  std::string list;      // the parts, as --list prints them
  std::string report;    // what the conversion printed: the part taken and every change
  std::vector<Output> outputs;
};

void append_json(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      static const char hex[] = "0123456789abcdef";
      out += "\\u00";
      out += hex[byte >> 4];
      out += hex[byte & 15];
    } else {
      out += c;
    }
  }
  out += '"';
}

std::string result_json(const Result& result) {
  std::string out = "{\"status\":" + std::to_string(result.status) + ",\"error\":";
  append_json(out, result.error);
  out += ",\"list\":";
  append_json(out, result.list);
  out += ",\"report\":";
  append_json(out, result.report);
  out += ",\"outputs\":[";
  for (std::size_t i = 0; i < result.outputs.size(); ++i) {
    const Output& output = result.outputs[i];
    if (i > 0) out += ',';
    out += "{\"role\":";
    append_json(out, output.role);
    out += ",\"name\":";
    append_json(out, output.name);
    out += ",\"size\":" + std::to_string(output.bytes.size()) + '}';
  }
  return out + "]}";
}

// The options as the page gives them: one argument a line.
std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// An empty folder to work in, the song in it under its own name.
void start_folder(const std::string& name, const std::uint8_t* song, std::size_t size) {
  ::umask(022);  // the runtime starts with 0777, which leaves a new file unreadable
  ::chdir("/");  // a working directory is busy, and cannot be removed
  std::filesystem::remove_all(kFolder);
  std::filesystem::create_directory(kFolder);
  ::chdir(kFolder);
  tvc::write_whole_file(name, std::vector<std::uint8_t>(song, song + size));
}

using RunFunction = int (*)(const std::vector<std::string>&, std::ostream&, std::ostream&);

// One program's run; false when it failed, its message kept for the page.
bool run_step(RunFunction run, const std::vector<std::string>& args, Result& result) {
  std::ostringstream out, err;
  result.status = run(args, out, err);
  result.report += out.str();
  result.error += err.str();
  return result.status == 0;
}

void keep(Result& result, std::string role, const std::string& file, std::string name) {
  result.outputs.push_back({std::move(role), std::move(name), tvc::read_file(file, kReadLimit)});
}

Result convert(const std::string& name, const std::vector<std::string>& options) {
  Result result;
  constexpr int kSteps = 6;
  const std::string stem = std::filesystem::path(name).stem().string();
  report_progress(0, kSteps, "the song's parts");
  {
    std::ostringstream out, err;
    result.status = tvcmelody::run({"--list", "--", name}, out, err);
    result.list = out.str();
    if (result.status != 0) {
      result.error = err.str();
      return result;
    }
  }
  report_progress(1, kSteps, "the melody");
  const std::string melody = stem + ".melody.mid";
  std::vector<std::string> args = options;
  args.insert(args.end(), {"--", name, melody});
  if (!run_step(tvcmelody::run, args, result)) return result;
  keep(result, "melody", melody, melody);

  report_progress(2, kSteps, "the listing");
  const midi2tvc::MemoryRun listing = midi2tvc::run_in_memory(tvc::read_file(melody, kReadLimit), melody);
  result.status = listing.status;
  if (listing.status != 0 || !listing.listing_written) {
    result.error += listing.console;
    return result;
  }
  tvc::write_whole_file("tvcsound.txt", listing.listing);
  keep(result, "listing", "tvcsound.txt", stem + ".txt");

  report_progress(3, kSteps, "the preview");
  if (!run_step(tvcplay::run, {"tvcsound.txt", "preview.wav", "--svg", "picture.svg"}, result)) return result;
  keep(result, "preview", "preview.wav", stem + ".preview.wav");
  keep(result, "picture", "picture.svg", stem + ".svg");

  report_progress(4, kSteps, "the .cas file");
  if (!run_step(tvccas::run, {"tvcsound.txt", stem + ".cas"}, result)) return result;
  keep(result, "cas", stem + ".cas", stem + ".cas");

  report_progress(5, kSteps, "the tape sound");
  const std::string tape = stem + ".tape.wav";
  if (!run_step(tvccas::run, {"--name", tvccas::default_tape_name(stem + ".wav"), "tvcsound.txt", tape}, result))
    return result;
  keep(result, "tape", tape, tape);
  report_progress(6, kSteps, "done");
  return result;
}

Result last;
std::string last_json;

}  // namespace

extern "C" {

// Converts the song; returns the result's JSON text, valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* tvcsong_convert(const std::uint8_t* song, std::size_t size, const char* name,
                                                 const char* options) {
  last = Result();
  try {
    start_folder(name, song, size);
    last = convert(name, lines_of(options));
  } catch (const std::exception& e) {
    last.status = 1;
    last.error = std::string("tvcsong: ") + e.what() + "\n";
  }
  last_json = result_json(last);
  return last_json.c_str();
}

// The bytes of the output numbered as in the JSON text's "outputs".
EMSCRIPTEN_KEEPALIVE const std::uint8_t* tvcsong_output(int index) {
  return last.outputs.at(static_cast<std::size_t>(index)).bytes.data();
}

}
