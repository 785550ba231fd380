// A stream onto a full device: it holds room bytes, and writing them out fails with
// ENOSPC, as standard output redirected to /dev/full does. Like the C library's
// stdout, it drops what it held when a write fails, so that a later flush succeeds.
#pragma once

#include <cerrno>
#include <ostream>
#include <streambuf>
#include <vector>

namespace tvctest {

class FullDevice : public std::streambuf {
 public:
  explicit FullDevice(std::size_t room) : buffer_(room) { empty(); }

 protected:
  int_type overflow(int_type) override { return refuse(); }
  int sync() override { return pptr() == pbase() ? 0 : refuse(); }

 private:
  void empty() { setp(buffer_.data(), buffer_.data() + buffer_.size()); }
  int refuse() {
    empty();
    errno = ENOSPC;
    return -1;
  }

  std::vector<char> buffer_;
};

class FullStream : public std::ostream {
 public:
  explicit FullStream(std::size_t room = 4096) : std::ostream(nullptr), device_(room) { rdbuf(&device_); }

 private:
  FullDevice device_;
};

}  // namespace tvctest
