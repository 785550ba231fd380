#include "cli_fixture.h"

namespace tvcplay::test {

tvctest::RunResult CliTest::run(tvctest::RunOptions options, const std::vector<std::string>& arguments) const {
  options.args = arguments;
  options.directory = dir_.path();
  options.input = "";
  return tvctest::run_program(options);
}

tvctest::RunResult CliTest::tvcplay(const std::vector<std::string>& arguments, long file_size_limit) const {
  tvctest::RunOptions options = tvctest::program_from_environment("TVCPLAY");
  options.file_size_limit = file_size_limit;
  return run(options, arguments);
}

tvctest::RunResult CliTest::midi2tvc(const std::vector<std::string>& arguments) const {
  return run(tvctest::program_from_environment("MIDI2TVC"), arguments);
}

int CliTest::svg_rects(const std::string& name) const {
  tvctest::RunOptions options;
  options.program = SYSTEM_PYTHON;
  const tvctest::RunResult r = run(options, {TESTS_DIR "/check_svg.py", name});
  EXPECT_EQ(r.exit_status, 0) << r.err;
  return r.exit_status == 0 ? std::stoi(r.out) : -1;
}

}  // namespace tvcplay::test
