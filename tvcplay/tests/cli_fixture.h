// A scratch directory for running the real programs, and what they leave in it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tvcplay::test {

struct RunResult {
  int status;
  std::string out;
  std::string err;
};

class CliTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs a shell command in the work directory with no standard input.
  RunResult run_shell(const std::string& command) const;
  std::string tvcplay_command(const std::string& arguments) const;
  RunResult tvcplay(const std::string& arguments) const { return run_shell(tvcplay_command(arguments)); }
  // The <rect> count of an SVG file, parsed as XML by Python; -1 when it does not parse.
  int svg_rects(const std::string& name) const;

  std::string path(const std::string& name) const { return (work_ / name).string(); }
  void write(const std::string& name, const std::string& bytes) const;
  std::string read(const std::string& name) const;
  // The names in the work directory, sorted.
  std::vector<std::string> files() const;

 private:
  std::filesystem::path root_;  // holds the captured output beside the work directory
  std::filesystem::path work_;
};

}  // namespace tvcplay::test
