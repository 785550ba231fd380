// An output file that appears whole or not at all: written to a temporary file beside
// its target and renamed into place only when everything was written, so that a failed
// run leaves neither a half file nor a changed old one.
#pragma once

#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace tvc {

// what() reads: cannot write "PATH": reason
class OutputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class OutputFile {
 public:
  // Creates the temporary file; throws OutputError.
  explicit OutputFile(std::string path);
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // Removes the temporary file unless it was published.
  ~OutputFile();

  void write(const void* data, std::size_t bytes);  // throws OutputError
  // Writes out and closes the temporary file; throws OutputError.
  void finish();
  // Renames the finished file onto its target; throws OutputError.
  void publish();
  const std::string& path() const { return path_; }

 private:
  [[noreturn]] void fail(const std::string& why) const;

  std::string path_;
  std::string temp_path_;
  std::ofstream file_;
  bool published_ = false;
};

// The whole file in one step: write, finish, publish.
void write_whole_file(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace tvc
