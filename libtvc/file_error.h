// A file that could not be read or written, in the words the companions print.
#pragma once

#include <stdexcept>
#include <string>

#include "os.h"

namespace tvc {

// what() reads "FILE: what failed: reason", e.g. "song.mid: cannot open: No such file or directory".
class FileError : public std::runtime_error {
 public:
  FileError(const std::string& path, const std::string& failed, const std::string& reason)
      : std::runtime_error(path + ": " + failed + ": " + reason) {}
  // With the system's reason for an error code of the os calls.
  FileError(const std::string& path, const std::string& failed, int os_error)
      : FileError(path, failed, os::error_text(os_error)) {}
};

}  // namespace tvc
