// The front door the companions share: one way of reading the command line, one usage
// path, one error path ("program: message"), one table of exit statuses and one checked
// final flush of the report. Each companion is a run(args, out, err) over run_program.
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "file_kind.h"

namespace tvc::cli {

inline constexpr int kExitDone = 0;    // did what was asked
inline constexpr int kExitFailed = 1;  // an input, an output or the report failed; the message says which
inline constexpr int kExitUsage = 2;   // the command line is wrong; nothing was read or written

// A wrong command line: the run ends with its message, the usage text and kExitUsage.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What the frame says for a program.
struct Program {
  std::string_view name;   // before every message, and in --version
  std::string_view usage;  // what --help prints, and what follows a wrong command line's message
};

// The command line, one argument at a time. An option is "--name", "--name=value" or a
// '-' and more; "--" ends the options, so that every argument after it is a file name.
// --help, -h and --version end the reading: run_program answers them.
class Arguments {
 public:
  explicit Arguments(const std::vector<std::string>& args) : args_(args) {}

  // Moves to the next argument; false after the last. Throws UsageError for a value
  // given to an option that took none ("--list=x").
  bool next();
  bool is_option() const { return is_option_; }
  // The argument; of "--name=value" only "--name".
  const std::string& current() const { return current_; }
  // The option's value: what follows its '=', or else the next argument. Throws
  // UsageError "OPTION needs WHAT" when there is none.
  std::string value(std::string_view what = "a value");
  // Throws UsageError "unknown option OPTION".
  [[noreturn]] void reject() const;

 private:
  void check_value_taken() const;

  const std::vector<std::string>& args_;
  std::size_t next_ = 0;
  bool options_ended_ = false;
  bool is_option_ = false;
  std::string current_;
  std::string inline_value_;
  bool has_inline_value_ = false;
};

// Runs body and turns its end into the exit status, the one place where that is decided:
// kExitDone when it returns; kExitUsage with "NAME: message", a blank line and the usage
// on err for a UsageError; kExitFailed with "NAME: message" for any other error. The
// final flush of out is checked like every write before it: a report that cannot be
// written is kExitFailed, with a message on err.
int run_program(const Program& program, const std::vector<std::string>& args, std::ostream& out,
                std::ostream& err, const std::function<void(Arguments&)>& body);

// The files a converting program's command line names: one input, with the output named
// for it or else its outputs beside it; or several inputs, each with its outputs beside it.
struct Files {
  std::vector<std::string> inputs;
  std::optional<std::string> output;  // named after the one input
  std::vector<std::string> skipped;   // among several, files of a kind the program writes
  bool several = false;
};

// Sorts the file arguments (one at least). The last of two or more is taken as the output
// only when it is not an existing file of a kind the program `reads` (and not the first
// by another name); when it is, every argument is
// an input (a drop of several files onto the program, `tvcmelody *.mid`), and those of a
// kind the program `writes` are left as they are. More than two arguments otherwise are
// a UsageError. An input of no kind the program reads fails when it is converted, with
// the reason its reader gives.
Files sort_files(const std::vector<std::string>& paths, const std::vector<FileKind>& reads,
                 const std::vector<FileKind>& writes);

// One input converted: its report goes to `report`. `output` is the one the command line
// named, if any.
using Convert =
    std::function<void(const std::string& input, const std::optional<std::string>& output, std::ostream& report)>;

// Converts each input in turn. Each report is held until the input's outputs are complete
// and then written to out, or to err when an output is the run's standard output. Several
// inputs' reports begin with a line naming the input and are parted by a blank line; the
// failure of one is reported as run_program reports it, the next is converted all the
// same, and the run then ends with kExitFailed.
void convert_each(const Program& program, const Files& files, std::ostream& out, std::ostream& err,
                  const Convert& convert);

// The name of an output beside the input: input's directory and name, extension
// (".cas", ".melody.mid") in place of the input's own. Names are UTF-8.
std::string beside(const std::string& input, std::string_view extension);

// A companion's whole main: its arguments from the system as UTF-8, run with the
// console's streams, the wait for Enter when the program has a console window of its own
// (it closes as soon as the program ends), and run's exit status.
using RunFunction = int (*)(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int main(int argc, char** argv, RunFunction run);

}  // namespace tvc::cli
