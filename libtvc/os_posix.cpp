// The POSIX back end of the companions' seam to the operating system.

// Files
//
// A File is a descriptor; every failure is errno as the failed call left it.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "os.h"

namespace tvc::os {

namespace {

int errno_or_eio() { return errno != 0 ? errno : EIO; }  // a failure never reads as success

int descriptor_of(File file) { return static_cast<int>(file); }

Kind kind_of(mode_t mode) {
  if (S_ISREG(mode)) return Kind::Regular;
  if (S_ISDIR(mode)) return Kind::Directory;
  return Kind::Other;
}

void fill_info(const struct stat& st, Info& out) {
  out.kind = kind_of(st.st_mode);
  out.device = static_cast<std::uint64_t>(st.st_dev);
  out.inode = static_cast<std::uint64_t>(st.st_ino);
  out.size = S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
}

// "dir/" for "dir/name", "" for a bare name.
std::string directory_part(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The kernel's protected-symlinks rule, applied whether or not the kernel applies it: a
// link in a sticky world-writable directory is followed only when it belongs to the
// follower or to the directory's owner, so that nobody can plant one in /tmp for us.
int check_link_owner(const std::string& link, const struct stat& link_st) {
  const std::string dir = directory_part(link);
  struct stat dir_st;
  if (::stat(dir.empty() ? "." : dir.c_str(), &dir_st) != 0) return errno_or_eio();
  const bool shared = (dir_st.st_mode & S_ISVTX) != 0 && (dir_st.st_mode & S_IWOTH) != 0;
  if (shared && link_st.st_uid != ::geteuid() && link_st.st_uid != dir_st.st_uid) return EACCES;
  return 0;
}

int read_link(const std::string& link, std::string& text) {
  text.assign(256, '\0');
  for (;;) {
    const ssize_t n = ::readlink(link.c_str(), text.data(), text.size());
    if (n < 0) return errno_or_eio();
    if (static_cast<std::size_t>(n) < text.size()) {
      text.resize(static_cast<std::size_t>(n));
      return 0;
    }
    text.resize(text.size() * 2);
  }
}

bool give(File file, uid_t owner, gid_t group) { return ::fchown(descriptor_of(file), owner, group) == 0; }

// The descriptor that a name in the run's own descriptor directory (/proc/self/fd, which
// /dev/fd and /dev/stdout lead to) stands for, or -1. Its link names the open file only
// as it was opened, and the file itself may be a pipe, or gone.
int own_descriptor(const std::string& name) {
  const std::string dir = directory_part(name), digits = name.substr(dir.size());
  if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return -1;
  char real[PATH_MAX];
  if (::realpath(dir.empty() ? "." : dir.c_str(), real) == nullptr) return -1;
  return real == "/proc/" + std::to_string(::getpid()) + "/fd" ? std::stoi(digits) : -1;
}

// Follows a name's symbolic links one at a time, up to the file they lead to (target) or
// up to a name of an open descriptor (descriptor).
int follow_links(const std::string& path, std::string& target, int& descriptor) {
  std::string name = path;
  for (int hop = 0; hop < 40; ++hop) {  // as many as the kernel follows
    struct stat st;
    if (::lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      target = name;  // whatever is wrong with a name that leads nowhere shows when it is used
      return 0;
    }
    if ((descriptor = own_descriptor(name)) >= 0) return 0;
    if (const int error = check_link_owner(name, st)) return error;
    std::string text;
    if (const int error = read_link(name, text)) return error;
    name = text.starts_with('/') ? text : directory_part(name) + text;
  }
  return ELOOP;
}

void (*g_interrupt_cleanup)() = nullptr;

void on_interrupt_signal(int signal_number) {
  g_interrupt_cleanup();
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);  // delivered as the handler returns: the run ends as the signal ends it
}

}  // namespace

std::string error_text(int code) { return std::strerror(code); }

int info(const std::string& path, Info& out) {
  struct stat st;
  out = Info{};
  if (::stat(path.c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR ? 0 : errno_or_eio();
  fill_info(st, out);
  return 0;
}

int open_read(const std::string& path, File& file, Info& out) {
  const int d = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (d < 0) return errno_or_eio();
  struct stat st;
  const int error = ::fstat(d, &st) != 0 ? errno_or_eio() : S_ISDIR(st.st_mode) ? EISDIR : 0;
  if (error != 0) {
    ::close(d);
    return error;
  }
  fill_info(st, out);
  file = d;
  return 0;
}

int open_write(const std::string& path, File& file) {
  std::string target;
  int descriptor = -1;
  if (const int error = follow_links(path, target, descriptor)) return error;
  // A copy of the descriptor goes on where it stands: after what a shell's >> holds, say.
  const int d = descriptor >= 0 ? ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0)
                                : ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (d < 0) return errno_or_eio();
  file = d;
  return 0;
}

int read(File file, void* data, std::size_t size, std::size_t& got) {
  for (;;) {
    const ssize_t n = ::read(descriptor_of(file), data, size);
    if (n >= 0) {
      got = static_cast<std::size_t>(n);
      return 0;
    }
    if (errno != EINTR) return errno_or_eio();
  }
}

int write(File file, const void* data, std::size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(descriptor_of(file), bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno_or_eio() : EIO;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

int sync(File file) { return ::fsync(descriptor_of(file)) == 0 ? 0 : errno_or_eio(); }

int close(File file) { return ::close(descriptor_of(file)) == 0 ? 0 : errno_or_eio(); }

int resolve_links(const std::string& path, std::string& target) {
  int descriptor = -1;
  const int error = follow_links(path, target, descriptor);
  if (descriptor >= 0) target.clear();
  return error;
}

int check_writable(const std::string& path) {
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0 ? 0 : errno_or_eio();
}

int create_exclusive(const std::string& path, File& file) {
  const int d = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (d < 0) return errno_or_eio();
  file = d;
  return 0;
}

int copy_rights(const std::string& like, File file) {
  struct stat st;
  if (::stat(like.c_str(), &st) != 0) {
    if (errno != ENOENT) return errno_or_eio();
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return ::fchmod(descriptor_of(file), 0666 & ~mask) == 0 ? 0 : errno_or_eio();
  }
  // The owner first: a change of owner may clear the set-id bits that the mode then restores.
  // An ordinary user gives a file away only to a group of their own, if at all.
  if (!give(file, st.st_uid, st.st_gid)) give(file, static_cast<uid_t>(-1), st.st_gid);
  return ::fchmod(descriptor_of(file), st.st_mode & 07777) == 0 ? 0 : errno_or_eio();
}

int rename_over(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno_or_eio();
}

int sync_directory(const std::string& directory) {
  const int d = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (d < 0) return errno_or_eio();
  int error = ::fsync(d) == 0 ? 0 : errno_or_eio();
  if (error == EINVAL) error = 0;  // a file system that cannot sync a directory keeps no such promise
  ::close(d);
  return error;
}

int check_name_length(const std::string& name) { return name.size() > NAME_MAX ? ENAMETOOLONG : 0; }

std::string comparable_name(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ignored;
  const fs::path whole = fs::absolute(fs::path(path), ignored).lexically_normal();
  char real[PATH_MAX];
  const fs::path directory = whole.parent_path();
  if (::realpath(directory.c_str(), real) == nullptr) return whole.string();
  return (fs::path(real) / whole.filename()).string();
}

bool is_standard_output(const std::string& path) {
  struct stat out, named;
  return ::fstat(STDOUT_FILENO, &out) == 0 && ::stat(path.c_str(), &named) == 0 && out.st_dev == named.st_dev &&
         out.st_ino == named.st_ino;
}

int remove(const char* path) { return ::unlink(path) == 0 ? 0 : errno_or_eio(); }

void on_interrupt(void (*cleanup)()) {
  if (g_interrupt_cleanup != nullptr) return;
  g_interrupt_cleanup = cleanup;
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = on_interrupt_signal;
  sigemptyset(&action.sa_mask);
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&action.sa_mask, s);  // one cleanup at a time
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
    struct sigaction old;
    if (::sigaction(s, &action, &old) == 0 && old.sa_handler == SIG_IGN)
      ::sigaction(s, &old, nullptr);  // a signal ignored by whoever started the run (nohup) stays so
  }
}

namespace {

int g_holds = 0;
sigset_t g_mask_before_hold;

}  // namespace

void hold_interrupts() {
  if (g_holds++ > 0) return;
  sigset_t held;
  sigemptyset(&held);
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&held, s);
  ::sigprocmask(SIG_BLOCK, &held, &g_mask_before_hold);
}

void release_interrupts() {
  if (--g_holds == 0) ::sigprocmask(SIG_SETMASK, &g_mask_before_hold, nullptr);
}

// Arguments and console

// Terminals take UTF-8 as the program writes it. A report piped into `head` must not end
// the run by SIGPIPE: its write fails, and the frame says so.
void start_console() { ::signal(SIGPIPE, SIG_IGN); }

void end_console() {}

std::vector<std::string> program_arguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);  // names are bytes, as the user gave them
}

bool owns_console() { return false; }  // a terminal outlives the programs run in it

void wait_for_enter() {
  for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar()) {
  }
}

}  // namespace tvc::os
