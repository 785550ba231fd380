/*
 * Replaces a file in one step: the bytes go to a temporary file in the target's directory, which
 * is renamed onto the target once they are complete. The order is write, set the mode, sync,
 * close, rename, and a failure at any step throws std::system_error. The temporary file's
 * destructor then closes and removes what is left, so the target changes only through the rename.
 */
#include "output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace tvccas {

namespace {

[[noreturn]] void fail(int error, const std::string& what) {
  throw std::system_error(error, std::generic_category(), what);
}

// Removes the temporary file unless it has been renamed into place.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::string& target) {
    const std::filesystem::path path(target);
    // A bare file name has no parent, so "." stands for it. The temporary file has to be in the
    // target's own directory, because rename cannot move a file to another file system.
    const std::filesystem::path directory = path.has_parent_path() ? path.parent_path() : ".";
    name_ = (directory / ("." + path.filename().string() + ".XXXXXX")).string();
    // mkstemp writes the characters it chose over the six X's in name_ itself, so name_ is the
    // real path from here on.
    fd_ = ::mkstemp(name_.data());
    if (fd_ < 0) fail(errno, "cannot create a temporary file beside " + target);
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (fd_ >= 0) ::close(fd_);
    // After the rename the temporary name no longer belongs to this object, so it must not be
    // removed.
    if (!renamed_) ::unlink(name_.c_str());
  }

  int fd() const { return fd_; }
  // Closes the file; returns the error number, 0 on success.
  int close() {
    const int result = ::close(fd_);
    // Cleared even when close failed, so that the destructor does not close the same number twice.
    fd_ = -1;
    return result == 0 ? 0 : errno;
  }
  void rename_to(const std::string& target) {
    if (::rename(name_.c_str(), target.c_str()) != 0) fail(errno, "cannot write " + target);
    renamed_ = true;
  }

 private:
  std::string name_;
  int fd_ = -1;
  bool renamed_ = false;
};

void write_all(int fd, const Bytes& bytes, const std::string& target) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    // A signal stopped the call before any byte was written, so the same piece is tried again.
    if (n < 0 && errno == EINTR) continue;
    // A result of 0 sets no errno, so it is reported as a full disk; trying again could loop for
    // ever.
    if (n <= 0) fail(n < 0 ? errno : ENOSPC, "cannot write " + target);
    done += static_cast<std::size_t>(n);
  }
}

// mkstemp makes the file readable by its owner only; give it the mode a new file gets.
mode_t new_file_mode() {
  // umask can be read only by setting it, so it is set to 0 and put straight back. A mask of 022
  // gives mode 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

void write_file_atomically(const std::string& path, const Bytes& bytes) {
  TemporaryFile temporary(path);
  write_all(temporary.fd(), bytes, path);
  if (::fchmod(temporary.fd(), new_file_mode()) != 0) fail(errno, "cannot write " + path);
  // Synced before the rename, so that after a crash the target's name does not stand for data that
  // never reached the disk.
  if (::fsync(temporary.fd()) != 0) fail(errno, "cannot write " + path);
  if (const int error = temporary.close(); error != 0) fail(error, "cannot write " + path);
  temporary.rename_to(path);
}

}  // namespace tvccas
