// An output file that appears whole or not at all: written to a temporary file beside
// the file it replaces and renamed onto it only when everything was written, so that a
// failed or interrupted run leaves neither a half file nor a changed old one.
//
// What an output name may be:
// - one of the run's inputs (the same name, or the same file by another name or a link):
//   refused, and the input stays as it is;
// - an existing file that is not a regular one (a device, a FIFO, /dev/stdout): written
//   into as it stands, never replaced;
// - a symbolic link: the file it leads to is replaced, in that file's directory, and the
//   link stays; a link the kernel's protected-symlinks rule would not follow is refused;
// - an existing regular file: refused when it is not of the kind the output is (a song
//   where a melody goes, a listing where a WAV goes) or when the user may not write it;
//   otherwise replaced by one with its rights, and its owner and group where the system
//   allows. An empty file is of every kind.
// The temporary file is made exclusively and only the user may read it until it is
// finished; it is on the disk before the rename, and the rename before publish() returns.
// An interrupt (Ctrl+C, SIGTERM, SIGHUP) removes every temporary file before the run ends;
// its handler is in place before the first temporary file exists. The temporary's name is
// cut short where the output's name is so long that it would not fit the system's limit.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "file_error.h"
#include "file_kind.h"
#include "os.h"

namespace tvc {

class OutputFile {
 public:
  // Opens the output or creates its temporary file; throws FileError. `writes`: the kind
  // of file it is, which an existing file must be to be replaced (any, when not given).
  explicit OutputFile(std::string path, const std::vector<std::string>& inputs = {},
                      std::optional<FileKind> writes = std::nullopt);
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // Removes the temporary file unless it was published.
  ~OutputFile();

  void write(const void* data, std::size_t bytes);  // throws FileError
  // Puts what was written on the disk and closes the file; throws FileError.
  void finish();
  // Renames the finished file onto the file it replaces; throws FileError.
  void publish();
  const std::string& path() const { return path_; }

 private:
  void open_target(std::optional<FileKind> writes);
  void open_directly(const std::string& name);
  void create_temporary();
  int close_file();

  std::string path_;    // as the user gave it, for messages
  std::string target_;  // the file replaced: the path after its links
  std::string temp_;    // empty for an output written into directly
  os::File file_ = -1;
  bool open_ = false;
  bool replaces_ = false;  // a file of the target's name exists
  int slot_ = -1;          // the temporary's place among those an interrupt removes
};

// Renames every finished file onto the file it replaces, with interrupts held until the
// last has its name, so that an interrupt never leaves some new files beside old ones;
// throws FileError.
void publish_all(const std::vector<OutputFile*>& files);

// Finishes every file, then publishes them all (publish_all).
void finish_and_publish_all(const std::vector<std::unique_ptr<OutputFile>>& files);

// One of the outputs of write_whole_files: its name, its bytes and the kind it writes.
struct WholeFile {
  std::string path;
  std::span<const std::uint8_t> bytes;
  std::optional<FileKind> writes;
};

// Several whole files in one step: each opened and written in turn, then all finished
// and published together, so that they take their names all or none.
void write_whole_files(const std::vector<WholeFile>& files, const std::vector<std::string>& inputs);

// The whole file in one step: write, finish, publish.
void write_whole_file(const std::string& path, const std::vector<std::uint8_t>& bytes,
                      const std::vector<std::string>& inputs = {}, std::optional<FileKind> writes = std::nullopt);

// Whether two names are one file, existing or not: the same name as the system reads it
// (on Windows in any case, and with trailing dots and blanks), a name and a link to it
// (a dangling link too), or the same existing file by another name or a hard link.
bool same_file(const std::string& a, const std::string& b);

// Whether an output of this run was opened on the run's standard output (/dev/stdout, or
// the file or pipe it leads to): its report then goes to standard error.
bool standard_output_taken();

namespace test_hooks {
// Called by publish_all between two renames, for the tests of an interrupt there.
inline void (*between_renames)() = nullptr;
}  // namespace test_hooks

}  // namespace tvc
