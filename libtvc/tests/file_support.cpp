/*
 * Runs pieces of a test in forked processes and lists what they leave on disk. The text of an
 * exception thrown by an action travels from the child through a pipe and becomes the parent's
 * return value, so an empty string means success. The same read and write loops serve the FIFO
 * copier, another kind of child, which its object owns by process id. A child that cannot set
 * itself up ends with a nonzero exit status instead.
 */
#include "file_support.h"

#include <fcntl.h>
#include <signal.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <stdexcept>

#include "run_program.h"

namespace tvc::test {

namespace {

// Groups go first: after setuid the process has no right left to change them.
void drop_to_nobody() {
  unsigned uid = 0, gid = 0;
  if (!tvctest::nobody_ids(uid, gid) || setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0) _exit(125);
}

void send(int fd, const std::string& text) {
  // write may take only part of the text, so each round goes on from what is done.
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

std::string receive(int fd) {
  std::string text;
  char block[512];
  ssize_t n;
  while ((n = ::read(fd, block, sizeof block)) > 0) text.append(block, static_cast<std::size_t>(n));
  return text;
}

}  // namespace

bool running_as_root() { return geteuid() == 0; }

void give_away(const std::string& path) {
  unsigned uid = 0, gid = 0;
  if (!tvctest::nobody_ids(uid, gid)) throw std::runtime_error("no user nobody");
  give_away(path, uid, gid);
}

void give_away(const std::string& path, unsigned uid, unsigned gid) {
  if (lchown(path.c_str(), uid, gid) != 0) throw std::runtime_error("cannot give away " + path);
}

std::string run_in_child(const std::string& directory, User user, const std::function<void()>& action) {
  int channel[2];
  if (pipe(channel) != 0) throw std::runtime_error("pipe failed");
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    close(channel[0]);
    umask(022);
    if (user == User::Nobody && running_as_root()) drop_to_nobody();
    if (chdir(directory.c_str()) != 0) _exit(126);
    try {
      action();
    } catch (const std::exception& e) {
      send(channel[1], e.what());
    }
    // _exit skips the exit handlers and stdio buffers inherited from the test program, which
    // belong to the parent.
    _exit(0);
  }
  // Without this close the parent would hold a writer itself and receive would never see the end.
  // Reading comes before waitpid, so a message longer than the pipe holds cannot block the child.
  close(channel[1]);
  const std::string said = receive(channel[0]);
  close(channel[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return "the child ended with status " + std::to_string(status) + ": " + said;
  return said;
}

FifoCopier::FifoCopier(const std::string& fifo, const std::string& copy) {
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ > 0) return;
  const int in = open(fifo.c_str(), O_RDONLY);
  const int out = open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (in < 0 || out < 0) _exit(1);
  send(out, receive(in));
  _exit(0);
}

FifoCopier::~FifoCopier() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);  // a test that failed before anything opened the FIFO
    wait();
  }
}

// Setting pid_ to -1 makes a second call, and the destructor after it, do nothing.
void FifoCopier::wait() {
  int status = 0;
  while (pid_ > 0 && waitpid(pid_, &status, 0) < 0) {
  }
  pid_ = -1;
}

std::vector<std::string> tree(const std::string& directory) {
  namespace fs = std::filesystem;
  std::vector<std::string> names;
  for (auto it = fs::recursive_directory_iterator(directory); it != fs::recursive_directory_iterator(); ++it)
    names.push_back(fs::relative(it->path(), directory).generic_string());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> temporaries(const std::string& directory) {
  std::vector<std::string> found;
  for (const std::string& name : tree(directory)) {
    const std::string base = std::filesystem::path(name).filename().string();
    if (base.starts_with('.') && base.ends_with(".tmp")) found.push_back(name);
  }
  return found;
}

}  // namespace tvc::test
