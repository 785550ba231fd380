// Runs a program in a directory with a given standard input and captures what it does.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tvctest {

enum class Stdout { Capture, ClosedPipe };

struct RunOptions {
  std::vector<std::string> launcher;  // e.g. {"wine"}; empty to run the program itself
  std::string program;
  std::vector<std::string> args;
  std::string directory;              // the working directory
  std::optional<std::string> input;   // standard input's bytes; nullopt: a closed pipe
  Stdout out = Stdout::Capture;
  bool as_nobody = false;             // drop root's rights (file permissions apply)
  std::vector<std::string> environment;  // extra NAME=VALUE entries
};

struct RunResult {
  int exit_status = -1;  // -1 when the program died by a signal
  int signal = 0;
  std::string out;
  std::string err;
};

RunResult run_program(const RunOptions& options);

// A fresh directory under the system's temporary directory, removed on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string read_file(const std::string& path);
bool file_exists(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);

// The uid and gid of the user "nobody", to drop root's rights in a test.
bool nobody_ids(unsigned& uid, unsigned& gid);

}  // namespace tvctest
