#include "output_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

namespace tvc {

namespace {

// The temporary file stands in the target's directory, so that the rename stays on one
// file system and replaces the target in one step.
std::string free_temp_name(const std::filesystem::path& target) {
  std::random_device random;
  for (;;) {
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(random()));
    const std::filesystem::path candidate =
        target.parent_path() / ("." + target.filename().string() + suffix);
    std::error_code ignored;
    if (!std::filesystem::exists(candidate, ignored)) return candidate.string();
  }
}

std::string reason() { return errno != 0 ? std::strerror(errno) : "input/output error"; }

}  // namespace

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {
  const std::filesystem::path target(path_);
  if (path_.empty() || target.filename().empty()) fail("not a file name");
  std::error_code ignored;
  if (std::filesystem::is_directory(target, ignored)) fail("it is a directory");
  temp_path_ = free_temp_name(target);
  errno = 0;
  file_.open(temp_path_, std::ios::binary | std::ios::trunc);
  if (!file_) fail(reason());
}

OutputFile::~OutputFile() {
  if (file_.is_open()) file_.close();
  std::error_code ignored;
  if (!published_) std::filesystem::remove(temp_path_, ignored);
}

void OutputFile::write(const void* data, std::size_t bytes) {
  errno = 0;
  file_.write(static_cast<const char*>(data), static_cast<std::streamsize>(bytes));
  if (!file_) fail(reason());
}

void OutputFile::finish() {
  errno = 0;
  file_.close();  // writes out what the stream still holds
  if (!file_) fail(reason());
}

void OutputFile::publish() {
  std::error_code error;
  std::filesystem::rename(temp_path_, path_, error);
  if (error) fail(error.message());
  published_ = true;
}

void OutputFile::fail(const std::string& why) const {
  throw OutputError("cannot write \"" + path_ + "\": " + why);
}

void write_whole_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  OutputFile file(path);
  file.write(bytes.data(), bytes.size());
  file.finish();
  file.publish();
}

}  // namespace tvc
