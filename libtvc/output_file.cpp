#include "output_file.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <stdexcept>

#include "utf8_path.h"

namespace tvc {

namespace {

// The longest file name, in bytes, that every file system the companions meet takes (255
// bytes on Linux, 255 UTF-16 units on Windows, which a UTF-8 name never has fewer of).
constexpr std::size_t kLongestName = 255;

std::atomic<bool> g_standard_output_taken{false};

// Interrupts wait while a temporary file is made and taken into the table, and while a
// run's outputs take their names, and come as soon as that is done.
class InterruptsHeld {
 public:
  InterruptsHeld() { os::hold_interrupts(); }
  ~InterruptsHeld() { os::release_interrupts(); }
  InterruptsHeld(const InterruptsHeld&) = delete;
  InterruptsHeld& operator=(const InterruptsHeld&) = delete;
};

// The temporary file stands in the target's directory, so that the rename stays on one
// file system and replaces the target in one step; the leading dot keeps it out of sight.
// A name too long to take the dot and the suffix is cut (at a character's start), as
// other tools cut theirs, so that every name the system allows can be written.
std::string temporary_name(const std::string& target, unsigned random) {
  const std::filesystem::path path = utf8_path(target);
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, ".%08x.tmp", random);
  std::string name = utf8_name(path.filename());
  const std::size_t room = kLongestName - 1 - std::strlen(suffix);
  if (name.size() > room) {
    std::size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  return utf8_name(path.parent_path() / utf8_path("." + name + suffix));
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

OutputFile::OutputFile(std::string path, const std::vector<std::string>& inputs, std::optional<FileKind> writes)
    : path_(std::move(path)) {
  if (path_.empty() || utf8_path(path_).filename().empty()) throw FileError(path_, "cannot write", "not a file name");
  if (const int error = os::check_name_length(utf8_name(utf8_path(path_).filename())))
    throw FileError(path_, "cannot write", error);
  for (const std::string& input : inputs)
    if (same_file(path_, input)) throw FileError(path_, "cannot write", "it is the input file");
  if (const int error = os::resolve_links(path_, target_)) throw FileError(path_, "cannot write", error);
  if (os::is_standard_output(target_.empty() ? path_ : target_)) g_standard_output_taken = true;
  open_target(writes);
}

void OutputFile::open_target(std::optional<FileKind> writes) {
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
      if (writes) {
        const FileKind found = kind_of_file(target_);
        if (found != *writes && found != FileKind::Empty)
          throw FileError(path_, "cannot write", "it is " + kind_text(found) + ", not " + kind_text(*writes));
      }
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
  os::on_interrupt(remove_temporaries);
  const InterruptsHeld held;  // no interrupt between the file's making and its place in the table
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

void publish_all(const std::vector<OutputFile*>& files) {
  const InterruptsHeld held;
  for (std::size_t k = 0; k < files.size(); ++k) {
    files[k]->publish();
    if (k + 1 < files.size() && test_hooks::between_renames != nullptr) test_hooks::between_renames();
  }
}

void finish_and_publish_all(const std::vector<std::unique_ptr<OutputFile>>& files) {
  std::vector<OutputFile*> finished;
  for (const auto& file : files) {
    file->finish();
    finished.push_back(file.get());
  }
  publish_all(finished);
}

void write_whole_files(const std::vector<WholeFile>& files, const std::vector<std::string>& inputs) {
  std::vector<std::unique_ptr<OutputFile>> outputs;
  for (const WholeFile& f : files) {
    outputs.push_back(std::make_unique<OutputFile>(f.path, inputs, f.writes));
    outputs.back()->write(f.bytes.data(), f.bytes.size());
  }
  finish_and_publish_all(outputs);
}

void write_whole_file(const std::string& path, const std::vector<std::uint8_t>& bytes,
                      const std::vector<std::string>& inputs, std::optional<FileKind> writes) {
  write_whole_files({{path, bytes, writes}}, inputs);
}

namespace {

// The name of the file a name leads to after its links (for a dangling link the name it
// leads to), as the system compares names.
std::string compared_name(const std::string& name) {
  std::string target;
  if (os::resolve_links(name, target) != 0 || target.empty()) target = name;
  return os::comparable_name(target);
}

}  // namespace

bool same_file(const std::string& a, const std::string& b) {
  if (utf8_path(a).lexically_normal() == utf8_path(b).lexically_normal()) return true;
  if (compared_name(a) == compared_name(b)) return true;
  os::Info x, y;
  if (os::info(a, x) != 0 || os::info(b, y) != 0) return false;
  const bool known = x.kind != os::Kind::Missing && (x.device != 0 || x.inode != 0);
  return known && x.kind == y.kind && x.device == y.device && x.inode == y.inode;
}

bool standard_output_taken() { return g_standard_output_taken; }

}  // namespace tvc
