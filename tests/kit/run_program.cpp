/*
 * Runs a program in a child process and returns its exit status or signal with the text it wrote.
 * run_program prepares the descriptors and forks; exec_child sets up directory, rights, limits and
 * environment in the child, then replaces it with the program. Output goes to temporary files, so
 * the parent can wait for the end first and read afterwards without a full pipe blocking the
 * child. program_from_environment fills the options from variables, and run_in completes them for
 * a simple run. The remaining functions handle temporary directories and files for the tests.
 */
#include "run_program.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace tvctest {

namespace {

// A file outside the program's directory, so that the program never sees it.
struct CaptureFile {
  std::string path;
  int fd = -1;
  CaptureFile() {
    // mkstemp writes the final name over the X's in place, so the path can be stored only after
    // the call.
    std::string name = std::filesystem::temp_directory_path().string() + "/tvctest-io-XXXXXX";
    fd = mkstemp(name.data());
    if (fd < 0) throw std::runtime_error("cannot make a capture file");
    path = name;
  }
  ~CaptureFile() {
    if (fd >= 0) close(fd);
    unlink(path.c_str());
  }
  std::string contents() const { return read_file(path); }
};

// Never returns: each failed step ends the child with its own status, 124 for the size limit, 125
// for the rights, 126 for the directory and 127 for the start itself. _exit is used so that the
// child does not flush stdio buffers copied from the parent.
[[noreturn]] void exec_child(const RunOptions& o, int in_fd, int out_fd, int err_fd) {
  dup2(in_fd, 0);
  dup2(out_fd, 1);
  dup2(err_fd, 2);
  if (chdir(o.directory.c_str()) != 0) _exit(126);
  const bool dropping = o.as_nobody && geteuid() == 0;  // an ordinary user's own rights apply already
  if (dropping) {
    unsigned uid = 0, gid = 0;
    // The order matters: after setuid the process no longer has the right to change its groups, so
    // both group calls come first.
    if (!nobody_ids(uid, gid) || setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0)
      _exit(125);
  }
  if (o.file_size_limit > 0) {  // a write past the limit fails instead of killing the program
    const rlimit limit{static_cast<rlim_t>(o.file_size_limit), static_cast<rlim_t>(o.file_size_limit)};
    // An ignored signal stays ignored across exec, so the program sees a failed write. The limit
    // holds for the capture files too.
    if (signal(SIGXFSZ, SIG_IGN) == SIG_ERR || setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(124);
  }
  std::vector<std::string> env = o.environment;
  // These come last, so an entry here replaces one of the same name from environment.
  if (dropping) env.insert(env.end(), o.nobody_environment.begin(), o.nobody_environment.end());
  // putenv keeps the pointer and makes no copy: env must be complete before this loop and must
  // live until execvp.
  for (std::string& e : env) putenv(e.data());
  std::vector<std::string> words = o.launcher;
  words.push_back(o.program);
  words.insert(words.end(), o.args.begin(), o.args.end());
  std::vector<char*> argv;
  // argv points into words, so words must not change from here on. With the launcher {"wine"} the
  // order is wine, the program, its arguments.
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  _exit(127);
}

// "a\r\nb\n" becomes "a\nb<bare LF>"; a CR without LF is kept as it is.
std::string lf_newlines(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "\r\n") == 0) {
      out += '\n';
      ++i;
    } else if (text[i] == '\n') {
      out += "<bare LF>";
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

RunResult run_program(const RunOptions& o) {
  CaptureFile in, out, err;
  int in_fd = -1, out_fd = out.fd;
  int pipe_in[2] = {-1, -1}, pipe_out[2] = {-1, -1};
  if (o.input) {
    write_file(in.path, *o.input);
    in_fd = open(in.path.c_str(), O_RDONLY);
  } else {
    if (pipe(pipe_in) != 0) throw std::runtime_error("pipe failed");
    close(pipe_in[1]);  // the program reads the end of input at once
    in_fd = pipe_in[0];
  }
  if (o.out == Stdout::ClosedPipe) {
    if (pipe(pipe_out) != 0) throw std::runtime_error("pipe failed");
    close(pipe_out[0]);  // nobody will ever read: writes fail with a broken pipe
    out_fd = pipe_out[1];
  }
  if (o.as_nobody) {  // the program must be able to write its captures
    fchmod(out.fd, 0666);
    fchmod(err.fd, 0666);
  }
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) exec_child(o, in_fd, out_fd, err.fd);
  close(in_fd);
  // Only the pipe's end is closed here; out.fd belongs to its CaptureFile, which closes it.
  if (pipe_out[1] >= 0) close(pipe_out[1]);
  int status = 0;
  // A wait broken off by a signal is started again.
  while (waitpid(pid, &status, 0) < 0) {
  }
  RunResult r;
  // Just one of the two applies; the other field keeps its default, -1 or 0.
  if (WIFEXITED(status)) r.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
  r.out = out.contents();
  r.err = err.contents();
  if (o.crlf_newlines) {
    r.out = lf_newlines(r.out);
    r.err = lf_newlines(r.err);
  }
  return r;
}

RunResult run_in(RunOptions program, const std::vector<std::string>& args, const std::string& directory) {
  program.args = args;
  program.directory = directory;
  // An empty string gives an empty file as input, whereas nullopt would give a pipe.
  program.input = "";
  return run_program(program);
}

std::string env_or(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != 0 ? v : fallback;
}

std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

RunOptions program_from_environment(const std::string& name, const std::string& fallback) {
  RunOptions o;
  // The text is split at blanks and quotes mean nothing, so a launcher path with a space in it
  // becomes two words.
  o.launcher = words(env_or((name + "_LAUNCHER").c_str(), ""));
  o.program = env_or((name + "_PROGRAM").c_str(), fallback.c_str());
  if (o.program.empty()) throw std::runtime_error(name + "_PROGRAM must name the program under test");
  o.crlf_newlines = env_or((name + "_NEWLINE").c_str(), "") == std::string("crlf");
  o.nobody_environment = words(env_or((name + "_NOBODY_ENVIRONMENT").c_str(), ""));
  return o;
}

std::string platform_of(const std::string& name) { return env_or((name + "_PLATFORM").c_str(), "posix"); }

TempDir::TempDir() {
  std::string name = std::filesystem::temp_directory_path().string() + "/tvctest-XXXXXX";
  if (mkdtemp(name.data()) == nullptr) throw std::runtime_error("cannot make a temporary directory");
  path_ = name;
  chmod(path_.c_str(), 0777);  // a test that drops root's rights still works here
}

TempDir::~TempDir() {
  std::error_code ignored;
  // A test may have taken away rights on the directory, which would stop its removal. The
  // error_code forms keep the destructor from throwing.
  std::filesystem::permissions(path_, std::filesystem::perms::all, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  // A file that cannot be opened reads as an empty string, without an exception.
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

bool file_exists(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so a link whose target is gone still counts as existing.
  return lstat(path.c_str(), &st) == 0;
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!f) throw std::runtime_error("cannot write " + path);
}

std::vector<std::string> names_in(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory))
    names.push_back(entry.path().filename().string());
  // directory_iterator gives no fixed order; sorting lets tests compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}

bool nobody_ids(unsigned& uid, unsigned& gid) {
  const passwd* pw = getpwnam("nobody");
  if (pw == nullptr) return false;
  uid = pw->pw_uid;
  gid = pw->pw_gid;
  return true;
}

}  // namespace tvctest
