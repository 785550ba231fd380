// What the tvcmelody tests share: temporary directories, files, running programs.
#pragma once

#include <string>
#include <vector>

#include "midi_write.h"

namespace tvcmelody::test {

// A fresh directory, removed with everything in it at the end of the test.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);
void write_file(const std::string& path, const tvc::midi::Bytes& bytes);
bool file_exists(const std::string& path);

struct ProgramRun {
  int status = -1;  // the exit status; -1 when the program did not exit by itself
  std::string out;
  std::string err;
};

// Runs argv[0] with the arguments in directory, standard input from /dev/null.
ProgramRun run(const std::vector<std::string>& argv, const std::string& directory);

// Fails the test with the command and what it printed unless it ended with status 0.
ProgramRun run_ok(const std::vector<std::string>& argv, const std::string& directory);

}  // namespace tvcmelody::test
