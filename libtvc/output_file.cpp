#include "output_file.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>
#include <stdexcept>

#include "utf8_path.h"

namespace tvc {

namespace {

// The temporary file stands in the target's directory, so that the rename stays on one
// file system and replaces the target in one step; the leading dot keeps it out of sight.
std::string temporary_name(const std::string& target, unsigned random) {
  const std::filesystem::path path = utf8_path(target);
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, ".%08x.tmp", random);
  return utf8_name(path.parent_path() / utf8_path("." + utf8_name(path.filename()) + suffix));
}

// The temporary files an interrupt removes. A signal handler reads the table, so a place
// is taken and given up with single atomic stores, and a name is dropped only after its
// place is cleared.
constexpr int kMostTemporaries = 64;
std::atomic<const char*> g_temporaries[kMostTemporaries];
static_assert(std::atomic<const char*>::is_always_lock_free);

void remove_temporaries() {
  for (auto& name : g_temporaries)
    if (const char* path = name.load()) os::remove(path);
}

int hold_temporary(const std::string& name) {
  os::on_interrupt(remove_temporaries);
  for (int slot = 0; slot < kMostTemporaries; ++slot) {
    const char* free = nullptr;
    if (g_temporaries[slot].compare_exchange_strong(free, name.c_str())) return slot;
  }
  return -1;
}

void release_temporary(int slot) {
  if (slot >= 0) g_temporaries[slot].store(nullptr);
}

}  // namespace

OutputFile::OutputFile(std::string path, const std::vector<std::string>& inputs) : path_(std::move(path)) {
  if (path_.empty() || utf8_path(path_).filename().empty()) throw FileError(path_, "cannot write", "not a file name");
  for (const std::string& input : inputs)
    if (same_file(path_, input)) throw FileError(path_, "cannot write", "it is the input file");
  if (const int error = os::resolve_links(path_, target_)) throw FileError(path_, "cannot write", error);
  open_target();
}

void OutputFile::open_target() {
  if (target_.empty()) return open_directly(path_);
  os::Info info;
  if (const int error = os::info(target_, info)) throw FileError(path_, "cannot write", error);
  switch (info.kind) {
    case os::Kind::Directory:
      throw FileError(path_, "cannot write", "it is a directory");
    case os::Kind::Other:  // replacing a device or a FIFO by a file would break whatever reads it
      return open_directly(target_);
    case os::Kind::Regular:
      if (const int error = os::check_writable(target_)) throw FileError(path_, "cannot write", error);
      replaces_ = true;
      break;
    case os::Kind::Missing:
      break;
  }
  create_temporary();
}

void OutputFile::open_directly(const std::string& name) {
  if (const int error = os::open_write(name, file_)) throw FileError(path_, "cannot open", error);
  open_ = true;
}

void OutputFile::create_temporary() {
  const char* failed = replaces_ ? "cannot replace" : "cannot create";
  std::random_device random;
  for (int attempt = 0;; ++attempt) {
    temp_ = temporary_name(target_, static_cast<unsigned>(random()));
    const int error = os::create_exclusive(temp_, file_);
    if (error == 0) break;
    if (error != EEXIST || attempt == 100) {
      temp_.clear();
      throw FileError(path_, failed, error);
    }
  }
  open_ = true;
  slot_ = hold_temporary(temp_);
  if (slot_ < 0) {  // the destructor does not run for a constructor that throws
    close_file();
    os::remove(temp_.c_str());
    throw FileError(path_, failed, "too many output files at once");
  }
}

OutputFile::~OutputFile() {
  if (open_) close_file();
  if (slot_ >= 0) {
    release_temporary(slot_);
    os::remove(temp_.c_str());
  }
}

int OutputFile::close_file() {
  open_ = false;
  return os::close(file_);
}

void OutputFile::write(const void* data, std::size_t bytes) {
  if (!open_) throw std::logic_error("write after finish");
  if (const int error = os::write(file_, data, bytes)) throw FileError(path_, "cannot write", error);
}

void OutputFile::finish() {
  if (!open_) throw std::logic_error("finish twice");
  if (!temp_.empty()) {
    if (const int error = os::copy_rights(target_, file_)) throw FileError(path_, "cannot write", error);
    if (const int error = os::sync(file_)) throw FileError(path_, "cannot write", error);
  }
  if (const int error = close_file()) throw FileError(path_, "cannot write", error);
}

void OutputFile::publish() {
  if (open_) throw std::logic_error("publish before finish");
  if (temp_.empty() || slot_ < 0) return;  // written into directly, or published already
  if (const int error = os::rename_over(temp_, target_))
    throw FileError(path_, replaces_ ? "cannot replace" : "cannot create", error);
  release_temporary(slot_);
  slot_ = -1;
  const std::string directory = utf8_name(utf8_path(target_).parent_path());
  if (const int error = os::sync_directory(directory)) throw FileError(path_, "cannot sync its directory", error);
}

void write_whole_file(const std::string& path, const std::vector<std::uint8_t>& bytes,
                      const std::vector<std::string>& inputs) {
  OutputFile file(path, inputs);
  file.write(bytes.data(), bytes.size());
  file.finish();
  file.publish();
}

bool same_file(const std::string& a, const std::string& b) {
  if (utf8_path(a).lexically_normal() == utf8_path(b).lexically_normal()) return true;
  os::Info x, y;
  if (os::info(a, x) != 0 || os::info(b, y) != 0) return false;
  const bool known = x.kind != os::Kind::Missing && (x.device != 0 || x.inode != 0);
  return known && x.kind == y.kind && x.device == y.device && x.inode == y.inode;
}

}  // namespace tvc
