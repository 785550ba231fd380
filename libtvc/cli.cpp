#include "cli.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <new>
#include <sstream>

#include "os.h"
#include "output_file.h"
#include "utf8_path.h"

namespace tvc::cli {

namespace {

// Failures that convert_each has reported already: the run ends with kExitFailed alone.
struct Reported {};

// --help or --version, met while the program reads its options: run_program answers it
// whatever the rest of the command line holds.
struct Answer {
  bool version;
};

std::string reason() { return errno != 0 ? std::strerror(errno) : "input/output error"; }

void report(const Program& program, std::ostream& err, std::string_view message) {
  err << program.name << ": " << message << "\n";
}

// What a failure says, the program's name first.
void report_failure(const Program& program, std::ostream& err, const std::exception& e) {
  if (dynamic_cast<const std::bad_alloc*>(&e) != nullptr)  // what() would say only "std::bad_alloc"
    report(program, err, "not enough memory to finish");
  else
    report(program, err, e.what());
}

int outcome(const Program& program, const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
            const std::function<void(Arguments&)>& body) {
  try {
    Arguments arguments(args);
    body(arguments);
    return kExitDone;
  } catch (const Reported&) {
    return kExitFailed;
  } catch (const Answer& answer) {
    if (answer.version)
      out << program.name << " " << TVC_VERSION << "\n";
    else
      out << program.usage;
    return kExitDone;
  } catch (const UsageError& e) {
    report(program, err, e.what());
    err << "\n" << program.usage;
    return kExitUsage;
  } catch (const std::exception& e) {
    report_failure(program, err, e);
    return kExitFailed;
  }
}

// Whether the file is of one of the kinds.
bool is_of(FileKind kind, const std::vector<FileKind>& kinds) {
  for (FileKind k : kinds)
    if (k == kind) return true;
  return false;
}

// One input's conversion with its report held: written whole (what there is of it when
// the conversion fails) where the report goes.
bool convert_one(const Program& program, const std::string& input, const std::optional<std::string>& output,
                 const std::string& heading, std::ostream& out, std::ostream& err, const Convert& convert) {
  std::ostringstream held;
  held << heading;
  try {
    convert(input, output, held);
  } catch (const UsageError&) {
    throw;
  } catch (const std::exception& e) {
    (standard_output_taken() ? err : out) << held.str() << std::flush;
    report_failure(program, err, e);
    return false;
  }
  (standard_output_taken() ? err : out) << held.str() << std::flush;  // each input's report as it is done
  return true;
}

// Stands between a stream and its own buffer while the program runs: passes every write
// straight on and keeps the system's reason for the first that fails, before later calls
// (a file that does not exist yet) can change errno.
class WriteWatch : public std::streambuf {
 public:
  explicit WriteWatch(std::ostream& stream) : stream_(stream), target_(stream.rdbuf()) { stream_.rdbuf(this); }
  WriteWatch(const WriteWatch&) = delete;
  WriteWatch& operator=(const WriteWatch&) = delete;
  ~WriteWatch() override {
    if (stream_.rdbuf() == this) stream_.rdbuf(target_);
  }

  // Pushes out what the buffer still holds and gives the stream its own buffer back,
  // failed when a write failed. Returns "" when everything was written, else the reason.
  std::string finish() {
    const bool failed = sync() != 0 || stream_.fail();
    stream_.rdbuf(target_);
    if (!failed) return "";
    stream_.setstate(std::ios::badbit);
    return failure_.empty() ? "input/output error" : failure_;
  }

 protected:
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    errno = 0;
    const std::streamsize put = target_ == nullptr ? 0 : target_->sputn(text, count);
    if (put < count) keep_reason();
    return put;
  }
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char one = traits_type::to_char_type(c);
    return xsputn(&one, 1) == 1 ? c : traits_type::eof();
  }
  int sync() override {
    errno = 0;
    if (target_ != nullptr && target_->pubsync() == 0) return 0;
    keep_reason();
    return -1;
  }

 private:
  void keep_reason() {
    if (failure_.empty()) failure_ = reason();
  }

  std::ostream& stream_;
  std::streambuf* target_;
  std::string failure_;
};

}  // namespace

bool Arguments::next() {
  check_value_taken();
  if (next_ == args_.size()) return false;
  current_ = args_[next_++];
  has_inline_value_ = false;
  is_option_ = !options_ended_ && current_.size() > 1 && current_[0] == '-';
  if (is_option_ && current_ == "--") {
    options_ended_ = true;
    return next();
  }
  const std::size_t equals = current_.find('=');
  if (is_option_ && current_.starts_with("--") && equals != std::string::npos) {
    inline_value_ = current_.substr(equals + 1);
    has_inline_value_ = true;
    current_.resize(equals);
  }
  if (is_option_ && (current_ == "--help" || current_ == "-h" || current_ == "--version")) {
    check_value_taken();
    throw Answer{current_ == "--version"};
  }
  return true;
}

std::string Arguments::value(std::string_view what) {
  if (has_inline_value_) {
    has_inline_value_ = false;
    if (inline_value_.empty()) throw UsageError(current_ + " needs " + std::string(what) + ", not an empty one");
    return inline_value_;
  }
  if (next_ == args_.size()) throw UsageError(current_ + " needs " + std::string(what));
  if (args_[next_].empty()) throw UsageError(current_ + " needs " + std::string(what) + ", not an empty one");
  return args_[next_++];
}

void Arguments::reject() const { throw UsageError("unknown option " + current_); }

void Arguments::check_value_taken() const {
  if (has_inline_value_) throw UsageError(current_ + " takes no value");
}

int run_program(const Program& program, const std::vector<std::string>& args, std::ostream& out,
                std::ostream& err, const std::function<void(Arguments&)>& body) {
  WriteWatch watch(out);
  const int status = outcome(program, args, out, err, body);
  const std::string failure = watch.finish();
  if (failure.empty()) return status;
  report(program, err, "standard output: cannot write: " + failure);
  return kExitFailed;
}

Files sort_files(const std::vector<std::string>& paths, const std::vector<FileKind>& reads,
                 const std::vector<FileKind>& writes) {
  Files files;
  // An output that is the input by another name is no second input: it is refused as such.
  const auto names_an_earlier = [&] {
    for (std::size_t k = 0; k + 1 < paths.size(); ++k)
      if (same_file(paths[k], paths.back())) return true;
    return false;
  };
  if (paths.size() >= 2 && is_of(kind_of_file(paths.back()), reads) && !names_an_earlier()) {
    files.several = true;
    for (const std::string& path : paths) (is_of(kind_of_file(path), writes) ? files.skipped : files.inputs).push_back(path);
    return files;
  }
  if (paths.size() > 2) throw UsageError("too many arguments: " + paths[2]);
  if (!paths.empty()) files.inputs.push_back(paths[0]);
  if (paths.size() == 2) files.output = paths[1];
  return files;
}

void convert_each(const Program& program, const Files& files, std::ostream& out, std::ostream& err,
                  const Convert& convert) {
  if (!files.several) {
    if (!convert_one(program, files.inputs.at(0), files.output, "", out, err, convert)) throw Reported{};
    return;
  }
  bool all_done = true;
  std::string parting;
  for (const std::string& input : files.inputs) {
    all_done = convert_one(program, input, std::nullopt, parting + input + ":\n", out, err, convert) && all_done;
    parting = "\n";
  }
  if (!files.skipped.empty()) out << parting;
  for (const std::string& skipped : files.skipped)
    out << skipped << ": left as it is: it is " << kind_text(kind_of_file(skipped)) << ", which " << program.name
        << " writes\n";
  if (!all_done) throw Reported{};
}

std::string beside(const std::string& input, std::string_view extension) {
  const std::u8string name = utf8_path(input).replace_extension(utf8_path(extension)).u8string();
  return std::string(name.begin(), name.end());
}

int main(int argc, char** argv, RunFunction run) {
  os::start_console();
  const int status = run(os::program_arguments(argc, argv), std::cout, std::cerr);
  if (os::owns_console()) {
    std::cerr << "Press Enter to close this window.\n";
    os::wait_for_enter();
  }
  os::end_console();
  return status;
}

}  // namespace tvc::cli
