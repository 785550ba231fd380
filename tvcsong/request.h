// tvcsong's command line, read once for the command and for make_song, and the way from
// the song's bytes to the outputs' that both run.
#pragma once

#include <array>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli.h"
#include "melody_options.h"
#include "song.h"

namespace tvcsong {

inline constexpr std::size_t kKinds = 6;

struct Request {
  tvcmelody::MelodyOptions melody;
  bool list = false;
  bool verbose = false;
  std::array<std::optional<std::string>, kKinds> names;  // by Kind: the outputs the options name
  std::vector<std::string> files;                        // the songs given
};

extern const tvc::cli::Program kProgram;

// The options and the songs; a wrong command line throws tvc::cli::UsageError.
Request read_request(tvc::cli::Arguments& args);

// The outputs a run makes, in the order of Kind, under their names for this song.
std::vector<Output> outputs_asked(const Request& request, const std::string& file_name, bool every_output);

// The song the whole way, into song: its parts, the choice, the changes and the outputs'
// bytes (or with --list only the parts). The report goes to out, warnings to err. Throws
// what the programs fail with, in their words.
void take_song(const Bytes& bytes, const std::string& file_name, const Request& request, bool every_output,
               Song& song, std::ostream& out, std::ostream& err);

}  // namespace tvcsong
