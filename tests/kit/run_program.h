// Runs a program in a directory with a given standard input and captures what it does;
// the program under test named by the environment; temporary directories and files.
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
  std::vector<std::string> nobody_environment;  // extra NAME=VALUE entries once root's rights are dropped
  std::vector<std::string> environment;  // extra NAME=VALUE entries
  long file_size_limit = 0;           // bytes a file may grow to (writes past fail); 0: no limit
  // The program writes its console text in Windows' text mode, each "\n" as CR LF: the
  // result reads each CR LF as "\n", and a bare LF as "<bare LF>", so that it shows.
  bool crlf_newlines = false;
};

struct RunResult {
  int exit_status = -1;  // -1 when the program died by a signal
  int signal = 0;
  std::string out;
  std::string err;
};

RunResult run_program(const RunOptions& options);
// Runs `program` (its launcher and path; its other options kept) with these arguments
// in the directory, with an empty standard input: midi2tvc waits for Enter at its end.
RunResult run_in(RunOptions program, const std::vector<std::string>& args, const std::string& directory);

// The variable's value, or `fallback` when it is unset or empty.
std::string env_or(const char* name, const char* fallback);
// The blank-separated words of a text.
std::vector<std::string> words(const std::string& text);

// Options that run the program under test as the environment names it, so that one
// table of cases runs against each build: NAME_PROGRAM is its path (`fallback` when
// unset), NAME_LAUNCHER the words put before it (e.g. "wine"). NAME is the program's
// name in capitals, e.g. "TVCPLAY". NAME_NEWLINE=crlf sets crlf_newlines, and the words
// of NAME_NOBODY_ENVIRONMENT are the nobody_environment (Wine needs a prefix of nobody's own).
RunOptions program_from_environment(const std::string& name, const std::string& fallback = "");
// The platform it runs on, NAME_PLATFORM: "posix" (when unset) or "win32", for the cases
// only one platform has.
std::string platform_of(const std::string& name);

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
// The names in a directory, sorted.
std::vector<std::string> names_in(const std::string& directory);

// The uid and gid of the user "nobody", to drop root's rights in a test.
bool nobody_ids(unsigned& uid, unsigned& gid);

}  // namespace tvctest
