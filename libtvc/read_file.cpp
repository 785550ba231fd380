#include "read_file.h"

#include <algorithm>
#include <cerrno>
#include <new>

namespace tvc {

namespace {

constexpr std::size_t kFirstBlock = 64 << 10;

class OpenInput {
 public:
  explicit OpenInput(const std::string& path) {
    const int error = os::open_read(path, file_, info_);
    if (error == EISDIR) throw FileError(path, "cannot read", "it is a directory");
    if (error != 0) throw FileError(path, "cannot open", error);
  }
  OpenInput(const OpenInput&) = delete;
  OpenInput& operator=(const OpenInput&) = delete;
  ~OpenInput() { os::close(file_); }  // nothing was written: closing cannot lose anything
  os::File file() const { return file_; }
  const os::Info& info() const { return info_; }

 private:
  os::File file_ = -1;
  os::Info info_;
};

// Room for the next block, growing the buffer as a vector would but never past what the
// limit can need, so that an endless input costs no more memory than the limit.
void make_room(std::vector<std::uint8_t>& bytes, std::size_t wanted, std::size_t most) {
  if (bytes.capacity() >= wanted) return;
  bytes.reserve(std::min(most, std::max(wanted, bytes.capacity() * 2)));
}

std::vector<std::uint8_t> read_all(const std::string& path, const OpenInput& input, std::size_t limit) {
  const std::size_t most = limit + 1;  // one byte past the limit tells that there is more
  std::vector<std::uint8_t> bytes;
  if (input.info().kind == os::Kind::Regular) {
    bytes.reserve(std::min<std::uint64_t>(input.info().size + 1, most));
  } else {
    // A pipe or a device gives no size: room for the limit at once, which costs memory
    // only as it fills, spares the copies of a growing buffer (they would hold twice the
    // limit by the end), and is grown as it comes where the system will not give that much.
    try {
      bytes.reserve(most);
    } catch (const std::bad_alloc&) {
    }
  }
  for (;;) {
    const std::size_t held = bytes.size();
    const std::size_t block = std::min(std::max(kFirstBlock, held), most - held);
    make_room(bytes, held + block, most);
    bytes.resize(held + block);
    std::size_t got = 0;
    const int error = os::read(input.file(), bytes.data() + held, block, got);
    bytes.resize(held + got);
    if (error != 0) throw FileError(path, "cannot read", error);
    if (bytes.size() > limit) throw too_large(path, limit);
    if (got == 0) return bytes;
  }
}

}  // namespace

FileError too_large(const std::string& path, std::size_t limit) {
  return FileError(path, "cannot read", "it is larger than the limit of " + size_text(limit));
}

std::vector<std::uint8_t> read_file(const std::string& path, std::size_t limit) {
  const OpenInput input(path);
  if (input.info().kind == os::Kind::Regular && input.info().size > limit) throw too_large(path, limit);
  try {
    return read_all(path, input, limit);
  } catch (const std::bad_alloc&) {
    throw FileError(path, "cannot read", "out of memory");
  }
}

std::string size_text(std::size_t bytes) {
  if (bytes >= (1 << 20) && bytes % (1 << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace tvc
