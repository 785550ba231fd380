#include "cli.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <new>

#include "os.h"

namespace tvc::cli {

namespace {

// --help or --version, met while the program reads its options: run_program answers it
// whatever the rest of the command line holds.
struct Answer {
  bool version;
};

std::string reason() { return errno != 0 ? std::strerror(errno) : "input/output error"; }

void report(const Program& program, std::ostream& err, std::string_view message) {
  err << program.name << ": " << message << "\n";
}

int outcome(const Program& program, const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
            const std::function<void(Arguments&)>& body) {
  try {
    Arguments arguments(args);
    body(arguments);
    return kExitDone;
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
  } catch (const std::bad_alloc&) {  // what() would say only "std::bad_alloc"
    report(program, err, "not enough memory to finish");
    return kExitFailed;
  } catch (const std::exception& e) {
    report(program, err, e.what());
    return kExitFailed;
  }
}

// Pushes out what out still holds, even after an earlier write failed, so that the reason
// is the system's own. Returns "" when everything was written, else the reason.
std::string flush_failure(std::ostream& out) {
  errno = 0;
  std::streambuf* buffer = out.rdbuf();
  const bool pushed = buffer == nullptr || buffer->pubsync() == 0;
  return pushed && !out.fail() ? "" : reason();
}

std::filesystem::path utf8_path(std::string_view name) { return std::u8string(name.begin(), name.end()); }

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
    return inline_value_;
  }
  if (next_ == args_.size()) throw UsageError(current_ + " needs " + std::string(what));
  return args_[next_++];
}

void Arguments::reject() const { throw UsageError("unknown option " + current_); }

void Arguments::check_value_taken() const {
  if (has_inline_value_) throw UsageError(current_ + " takes no value");
}

int run_program(const Program& program, const std::vector<std::string>& args, std::ostream& out,
                std::ostream& err, const std::function<void(Arguments&)>& body) {
  const int status = outcome(program, args, out, err, body);
  const std::string failure = flush_failure(out);
  if (failure.empty()) return status;
  report(program, err, "standard output: cannot write: " + failure);
  return kExitFailed;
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
