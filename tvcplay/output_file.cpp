/*
 * Writes a file under a temporary name and moves it to its real name when complete. The
 * constructor makes the temporary file, then write(), finish() and publish() must be called in
 * that order, as finish() closes the stream that write() needs. Until publish() succeeds the
 * target is untouched, and the destructor removes the temporary file.
 */
#include "output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace tvcplay {

namespace {

// The temporary file stands in the target's directory, so that the rename stays on one
// file system and is atomic.
std::string temp_template(const std::string& path) {
  // For out/song.wav this gives out/.song.wav.XXXXXX, whose six X's mkstemp replaces.
  const std::filesystem::path target(path);
  return (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
}

// mkstemp makes the file 0600; give it the mode any newly created file would get.
void apply_umask_mode(int fd) {
  // The mask can be read only by setting it, so it is put back at once. A mask of 022 gives mode
  // 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
}

}  // namespace

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {
  if (path_.empty() || std::filesystem::path(path_).filename().empty()) fail("not a file name");
  std::error_code ignored;
  if (std::filesystem::is_directory(path_, ignored)) fail("it is a directory");
  std::string name = temp_template(path_);
  // mkstemp writes the chosen name into its argument, so it needs a writable, terminated buffer.
  std::vector<char> buffer(name.begin(), name.end());
  buffer.push_back('\0');
  const int fd = ::mkstemp(buffer.data());
  if (fd < 0) fail(std::strerror(errno));
  temp_path_ = buffer.data();
  apply_umask_mode(fd);
  file_ = ::fdopen(fd, "wb");
  if (file_ == nullptr) {
    // Saved because close and unlink may change errno. The cleanup is done here since no
    // destructor runs for an object whose constructor throws.
    const int error = errno;
    ::close(fd);
    ::unlink(temp_path_.c_str());
    fail(std::strerror(error));
  }
}

OutputFile::~OutputFile() {
  if (file_ != nullptr) std::fclose(file_);
  if (!published_ && !temp_path_.empty()) ::unlink(temp_path_.c_str());
}

void OutputFile::write(const void* data, std::size_t bytes) {
  if (std::fwrite(data, 1, bytes, file_) != bytes) fail(std::strerror(errno));
}

void OutputFile::finish() {
  const bool flushed = std::fflush(file_) == 0;
  const int error = errno;
  const bool closed = std::fclose(file_) == 0;
  // fclose gives up the stream even when it fails, so the pointer is cleared before a throw lets
  // the destructor close it again.
  file_ = nullptr;
  if (!flushed) fail(std::strerror(error));
  if (!closed) fail(std::strerror(errno));
}

void OutputFile::publish() {
  if (std::rename(temp_path_.c_str(), path_.c_str()) != 0) fail(std::strerror(errno));
  published_ = true;
}

void OutputFile::fail(const std::string& what) const {
  throw OutputError("cannot write \"" + path_ + "\": " + what);
}

}  // namespace tvcplay
