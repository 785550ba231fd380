// A stream onto a full device: it holds room bytes, and writing them out fails with
// ENOSPC, as standard output redirected to /dev/full does.
#pragma once

#include <cerrno>
#include <ostream>
#include <streambuf>
#include <vector>

namespace tvctest {

class FullDevice : public std::streambuf {
 public:
  explicit FullDevice(std::size_t room) : buffer_(room) { setp(buffer_.data(), buffer_.data() + buffer_.size()); }

 protected:
  int_type overflow(int_type) override { return refuse(); }
  int sync() override { return pptr() == pbase() && !refused_ ? 0 : refuse(); }

 private:
  int refuse() {
    refused_ = true;
    errno = ENOSPC;
    return -1;
  }

  std::vector<char> buffer_;
  bool refused_ = false;
};

class FullStream : public std::ostream {
 public:
  explicit FullStream(std::size_t room = 4096) : std::ostream(nullptr), device_(room) { rdbuf(&device_); }

 private:
  FullDevice device_;
};

}  // namespace tvctest
