// Output files appear whole or not at all.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "output_file.h"

namespace {

namespace fs = std::filesystem;

class OutputFileTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(testing::TempDir()) / ("tvc_output_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::size_t entries() const { return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator())); }
  std::string target() const { return (dir_ / "out.bin").string(); }
  fs::path dir_;
};

TEST_F(OutputFileTest, AppearsOnlyWhenPublished) {
  std::ofstream(target()) << "old";
  {
    tvc::OutputFile file(target());
    file.write("new", 3);
    file.finish();
    EXPECT_EQ(entries(), 2u);  // the old file and the temporary one
    std::ifstream old(target());
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(old), {}), "old");
    file.publish();
  }
  EXPECT_EQ(entries(), 1u);
  std::ifstream now(target());
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(now), {}), "new");
  EXPECT_NE(fs::status(target()).permissions() & fs::perms::others_read, fs::perms::none)
      << "the published file keeps the temporary file's 0600";
}

TEST_F(OutputFileTest, LeavesNothingWhenAbandoned) {
  {
    tvc::OutputFile file(target());
    file.write("half", 4);
  }
  EXPECT_EQ(entries(), 0u);
}

TEST_F(OutputFileTest, RefusesADirectoryAndAMissingOne) {
  EXPECT_THROW(tvc::OutputFile(dir_.string()), tvc::OutputError);
  EXPECT_THROW(tvc::OutputFile((dir_ / "missing" / "out.wav").string()), tvc::OutputError);
  EXPECT_EQ(entries(), 0u);
}

TEST_F(OutputFileTest, WholeFileInOneStep) {
  tvc::write_whole_file(target(), {'a', 'b', 'c'});
  std::ifstream now(target(), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(now), {}), "abc");
  EXPECT_EQ(entries(), 1u);
}

}  // namespace
