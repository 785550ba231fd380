// The whole tvcmelody run, in process, on arbitrary bytes as the input file: the report
// of its parts, then the conversion into a melody file. Each ends with a status the
// command documents, never by an exception, and a run that says it is done has written
// a melody file that midi2tvc reads to its end marker.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app.h"
#include "cli.h"
#include "fuzz_check.h"

namespace {

using fuzzcheck::check;

// One folder for the whole fuzzing session, made once.
const std::string& folder() {
  static const std::string made = [] {
    char name[] = "/tmp/tvcmelody-fuzz-XXXXXX";
    check(mkdtemp(name) != nullptr, "no temporary folder");
    return std::string(name);
  }();
  return made;
}

int run(const std::vector<std::string>& args, std::string& err) {
  std::ostringstream out, errors;
  const int status = tvcmelody::run(args, out, errors);
  err = errors.str();
  return status;
}

bool holds_end_marker(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return bytes.size() > 22 && bytes.find(std::string("\x90", 1)) != std::string::npos &&
         bytes.substr(bytes.size() - 3) == std::string("\xFF\x2F\x00", 3);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string song = folder() + "/song.mid", melody = folder() + "/melody.mid";
  {
    std::ofstream file(song, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  std::remove(melody.c_str());
  std::string err;
  const int listed = run({"--list", song}, err);
  check(listed == tvc::cli::kExitDone || listed == tvc::cli::kExitFailed, "--list ended with " + std::to_string(listed));
  const int converted = run({song, melody}, err);
  check(converted == tvc::cli::kExitDone || converted == tvc::cli::kExitFailed,
        "the conversion ended with " + std::to_string(converted));
  if (converted == tvc::cli::kExitDone) check(holds_end_marker(melody), "a melody file midi2tvc cannot read to its end");
  else check(!err.empty(), "a failure without a word");
  return 0;
}
