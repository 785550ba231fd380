// Input files are read whole, never past their limit, and every failure names the file.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "file_support.h"
#include "listing.h"
#include "read_file.h"
#include "run_program.h"

namespace {

namespace fs = std::filesystem;
using tvc::test::User;

std::string pattern(std::size_t bytes) {
  std::string text(bytes, '\0');
  for (std::size_t i = 0; i < bytes; ++i) text[i] = static_cast<char>('a' + i % 23);
  return text;
}

struct ReadCase {
  const char* name;
  User user;
  std::function<void(const tvctest::TempDir&)> setup;
  std::string path;
  std::size_t limit;
  std::string bytes;  // what is read when it is read
  std::string error;  // what() of the refusal; "" when the file is read
  friend void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }
};

void file(const tvctest::TempDir& d, const std::string& name, const std::string& bytes, mode_t mode = 0644) {
  tvctest::write_file(d.file(name), bytes);
  chmod(d.file(name).c_str(), mode);
}

// Runs in a child as the row's user; the child says what differed, or nothing.
std::string read_in_child(const ReadCase& c, const std::string& dir) {
  return tvc::test::run_in_child(dir, c.user, [&] {
    const std::vector<std::uint8_t> got = tvc::read_file(c.path, c.limit);
    if (std::string(got.begin(), got.end()) != c.bytes)
      throw std::runtime_error("read " + std::to_string(got.size()) + " bytes other than expected");
  });
}

class ReadFile : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadFile, ReadsOrRefuses) {
  const ReadCase& c = GetParam();
  const tvctest::TempDir dir;
  if (c.setup) c.setup(dir);
  EXPECT_EQ(read_in_child(c, dir.path()), c.error);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadFile,
    testing::Values(
        ReadCase{"Empty", User::Self, [](const auto& d) { file(d, "in", ""); }, "in", 3, "", ""},
        ReadCase{"AtTheLimit", User::Self, [](const auto& d) { file(d, "in", "abc"); }, "in", 3, "abc", ""},
        ReadCase{"OverTheLimit", User::Self, [](const auto& d) { file(d, "in", "abcd"); }, "in", 3, "",
                 "in: cannot read: it is larger than the limit of 3 bytes"},
        ReadCase{"ManyBlocks", User::Self, [](const auto& d) { file(d, "in", pattern(300000)); }, "in", 1 << 20,
                 pattern(300000), ""},
        ReadCase{"EndlessDevice", User::Self, nullptr, "/dev/zero", 1 << 20, "",
                 "/dev/zero: cannot read: it is larger than the limit of 1 MiB"},
        ReadCase{"EmptyDevice", User::Self, nullptr, "/dev/null", 3, "", ""},
        ReadCase{"Directory", User::Self, [](const auto& d) { fs::create_directory(d.file("dir")); }, "dir", 3, "",
                 "dir: cannot read: it is a directory"},
        ReadCase{"Missing", User::Self, nullptr, "none", 3, "", "none: cannot open: No such file or directory"},
        ReadCase{"FileOnTheWay", User::Self, [](const auto& d) { file(d, "in", "abc"); }, "in/x", 3, "",
                 "in/x: cannot open: Not a directory"},
        ReadCase{"NoReadRight", User::Nobody, [](const auto& d) { file(d, "in", "abc", 0200); }, "in", 3, "",
                 "in: cannot open: Permission denied"}),
    [](const auto& info) { return std::string(info.param.name); });

// A writer at the far end of a FIFO sends `bytes` and is gone.
pid_t send_through(const std::string& fifo, const std::string& bytes) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  signal(SIGPIPE, SIG_DFL);
  const int out = open(fifo.c_str(), O_WRONLY);
  for (std::size_t done = 0; out >= 0 && done < bytes.size();) {
    const ssize_t n = write(out, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  _exit(0);
}

// Nothing tells a FIFO's length before it ends: the limit is found by reading.
TEST(ReadFifo, WithinAndPastTheLimit) {
  const tvctest::TempDir dir;
  ASSERT_EQ(mkfifo(dir.file("pipe").c_str(), 0666), 0);
  for (const std::size_t sent : {std::size_t{1000}, std::size_t{100000}}) {
    const pid_t writer = send_through(dir.file("pipe"), pattern(sent));
    try {
      const std::vector<std::uint8_t> got = tvc::read_file(dir.file("pipe"), 50000);
      EXPECT_EQ(std::string(got.begin(), got.end()), pattern(sent));
      EXPECT_EQ(sent, 1000u);
    } catch (const tvc::FileError& e) {
      EXPECT_EQ(sent, 100000u);
      EXPECT_EQ(std::string(e.what()), dir.file("pipe") + ": cannot read: it is larger than the limit of 50000 bytes");
    }
    kill(writer, SIGKILL);  // the one past the limit is left writing into a FIFO nobody reads
    waitpid(writer, nullptr, 0);
  }
}

// The address space a child may grow by, then a read in it; "" when it read the file.
std::string read_with_memory(std::size_t more_memory, const std::string& path, std::size_t limit) {
  return tvc::test::run_in_child(".", User::Self, [&] {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    statm >> pages;
    const rlim_t most = pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + more_memory;
    const rlimit limit_as{most, most};
    if (setrlimit(RLIMIT_AS, &limit_as) != 0) throw std::runtime_error("setrlimit failed");
    tvc::read_file(path, limit);
  });
}

// An endless input costs the limit's memory and no more; a limit that memory cannot hold
// is said as such, not as the library's "std::bad_alloc".
TEST(ReadFileMemory, BoundedByTheLimit) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit left";
#endif
  EXPECT_EQ(read_with_memory(96 << 20, "/dev/zero", 32 << 20),
            "/dev/zero: cannot read: it is larger than the limit of 32 MiB");
  // Not twice the limit, as a buffer that grows by doubling would hold at its last step.
  EXPECT_EQ(read_with_memory(40 << 20, "/dev/zero", 32 << 20),
            "/dev/zero: cannot read: it is larger than the limit of 32 MiB");
  EXPECT_EQ(read_with_memory(16 << 20, "/dev/zero", std::size_t{1} << 30), "/dev/zero: cannot read: out of memory");
  // A short input from a device still reads where the room for the whole limit is not there.
  EXPECT_EQ(read_with_memory(16 << 20, "/dev/null", std::size_t{1} << 30), "");
}

TEST(ReadListing, HasItsLimit) {
  const tvctest::TempDir dir;
  for (const std::size_t size : {tvc::kMaxListingBytes, tvc::kMaxListingBytes + 1}) {
    std::ofstream(dir.file("tvcsound.txt"), std::ios::binary) << std::string(size, 'A');
    try {
      tvc::read_listing(dir.file("tvcsound.txt"));
      FAIL() << size << " bytes were read as a listing";
    } catch (const tvc::ListingError& e) {
      EXPECT_EQ(size, tvc::kMaxListingBytes) << e.what();  // read, and refused as a listing
    } catch (const tvc::FileError& e) {
      EXPECT_EQ(size, tvc::kMaxListingBytes + 1);
      EXPECT_EQ(std::string(e.what()), dir.file("tvcsound.txt") + ": cannot read: it is larger than the limit of 16 MiB");
    }
  }
}

}  // namespace
