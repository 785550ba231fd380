/*
 * Runs each program inside the fixture's own temporary directory, so relative names in the
 * arguments mean the files the test wrote there.
 */
#include "cli_fixture.h"

namespace tvcplay::test {

tvctest::RunResult CliTest::tvcplay(const std::vector<std::string>& arguments, long file_size_limit) const {
  tvctest::RunOptions options = tvctest::program_from_environment("TVCPLAY");
  options.file_size_limit = file_size_limit;
  return tvctest::run_in(options, arguments, dir_.path());
}

tvctest::RunResult CliTest::midi2tvc(const std::vector<std::string>& arguments) const {
  return tvctest::run_in(tvctest::program_from_environment("MIDI2TVC"), arguments, dir_.path());
}

int CliTest::svg_rects(const std::string& name) const {
  tvctest::RunOptions options;
  options.program = SYSTEM_PYTHON;
  const tvctest::RunResult r = tvctest::run_in(options, {TESTS_DIR "/check_svg.py", name}, dir_.path());
  // An EXPECT, since a fatal assertion cannot be used in a function that returns a value; on
  // failure the output is never parsed.
  EXPECT_EQ(r.exit_status, 0) << r.err;
  return r.exit_status == 0 ? std::stoi(r.out) : -1;
}

}  // namespace tvcplay::test
