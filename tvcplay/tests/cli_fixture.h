// The real tvcplay, named by the environment (TVCPLAY_PROGRAM, TVCPLAY_LAUNCHER), run in
// a temporary directory, and what it leaves there.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_program.h"

namespace tvcplay::test {

class CliTest : public testing::Test {
 protected:
  // Runs tvcplay in the directory with an empty standard input.
  tvctest::RunResult tvcplay(const std::vector<std::string>& arguments, long file_size_limit = 0) const;
  // midi2tvc, named the same way by MIDI2TVC_PROGRAM and MIDI2TVC_LAUNCHER.
  tvctest::RunResult midi2tvc(const std::vector<std::string>& arguments) const;
  // The <rect> count of an SVG file, parsed as XML by Python; -1 when it does not parse.
  int svg_rects(const std::string& name) const;

  std::string path(const std::string& name) const { return dir_.file(name); }
  void write(const std::string& name, const std::string& bytes) const { tvctest::write_file(path(name), bytes); }
  std::string read(const std::string& name) const { return tvctest::read_file(path(name)); }
  // The names in the directory, sorted.
  std::vector<std::string> files() const { return tvctest::names_in(dir_.path()); }

 private:
  tvctest::TempDir dir_;
};

}  // namespace tvcplay::test
