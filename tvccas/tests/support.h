// What the tvccas tests share: listings of a chosen program size, running the binaries.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tokenise.h"

namespace tvccas::test {

// The worked example: three note groups as midi2tvc writes them.
inline constexpr const char* kExampleDataLine = "300 data 3349,4,4095,2,3431,28,3503,9,4095,0,-1,-1";

// The example's program bytes as TVC BASIC 1.2's own tokeniser stored them: 158 bytes.
extern const Bytes kExampleProgram;

// The eight player lines, then the given data lines, each with CR LF.
std::string listing_text(const std::vector<std::string>& data_lines);

// A listing that midi2tvc's form allows whose tokenised program is exactly
// program_bytes long (122 or more, not 123 to 125).
std::string listing_of_program_size(std::size_t program_bytes);

// The program bytes of a listing text, through the shared reader.
Bytes program_of(const std::string& listing);

// A fresh directory, removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the program in the directory with no standard input, capturing its output.
// as_nobody: drop to the user nobody first (the test runs as root in CI).
RunResult run_program(const std::filesystem::path& directory, const std::string& program,
                      const std::vector<std::string>& arguments, bool as_nobody = false);

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& bytes);
// The names in the directory, sorted.
std::vector<std::string> directory_names(const std::filesystem::path& directory);

}  // namespace tvccas::test
