// tvccas: a listing written by midi2tvc as a file the TVC loads.
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <exception>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "cas.h"
#include "listing.h"
#include "output.h"
#include "tokenise.h"

namespace {

constexpr const char* kUsage =
    "Usage: tvccas [--autorun] LISTING OUTPUT.cas\n"
    "\n"
    "Converts a listing that midi2tvc wrote (\"tvcsound.txt\") into a .cas file, the\n"
    "tokenised BASIC program that TVC emulators load.\n"
    "It takes only midi2tvc's listings, its eight player lines and its DATA lines: it is\n"
    "not a general TVC BASIC tokeniser, and refuses any other program.\n"
    "\n"
    "  --autorun   mark the program to start as soon as it has loaded\n"
    "  --help      show this text\n";

class UsageError : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Options {
  std::string listing;
  std::string output;
  bool autorun = false;
  bool help = false;
};

bool has_extension(const std::string& path, std::string_view extension) {
  std::string actual = std::filesystem::path(path).extension().string();
  for (char& c : actual) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return actual == extension;
}

Options parse_arguments(const std::vector<std::string>& arguments) {
  Options options;
  std::vector<std::string> paths;
  for (const std::string& argument : arguments) {
    if (argument == "--help" || argument == "-h") {
      options.help = true;
    } else if (argument == "--autorun") {
      options.autorun = true;
    } else if (argument.size() > 1 && argument[0] == '-') {
      throw UsageError("unknown option " + argument);
    } else {
      paths.push_back(argument);
    }
  }
  if (options.help) return options;
  if (paths.size() != 2) throw UsageError("give a listing and an output file");
  options.listing = paths[0];
  options.output = paths[1];
  if (!has_extension(options.output, ".cas")) throw UsageError("the output must end in .cas");
  return options;
}

std::string hex_address(unsigned address) {
  char text[8];
  std::snprintf(text, sizeof text, "%04Xh", address);
  return text;
}

void report(const std::string& output, const tvccas::Bytes& program) {
  const unsigned last = tvccas::kProgramAddress + static_cast<unsigned>(program.size()) - 1;
  std::cout << "Wrote " << output << ": a BASIC program of " << program.size() << " bytes\n"
            << "Memory it needs: " << hex_address(tvccas::kProgramAddress) << " to "
            << hex_address(last) << ", " << last + 1 << " bytes counted from address 0\n";
}

int convert(const Options& options) {
  const tvc::Listing listing = tvc::read_listing(options.listing);
  const tvccas::Bytes program = tvccas::tokenise_program(listing);
  tvccas::write_file_atomically(options.output, tvccas::cas_file(program, options.autorun));
  report(options.output, program);
  return 0;
}

int refuse(const std::string& message) {
  std::cerr << "tvccas: " << message << '\n';
  return 1;
}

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
  } catch (const std::exception& error) {  // a ListingError's text names the line
    return refuse(options.listing + ": " + error.what());
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int status = run(std::vector<std::string>(argv + 1, argv + argc));
  std::cout.flush();
  return std::cout ? status : 1;
}
