#include "support.h"

#include <gtest/gtest.h>

namespace tvcmelody::test {

void write_file(const std::string& path, const tvc::midi::Bytes& bytes) {
  tvctest::write_file(path, std::string(bytes.begin(), bytes.end()));
}

ProgramRun run(const std::vector<std::string>& argv, const std::string& directory) {
  tvctest::RunOptions options;
  options.program = argv.at(0);
  options.args.assign(argv.begin() + 1, argv.end());
  options.directory = directory;
  options.input = "";
  return tvctest::run_program(options);
}

ProgramRun run_ok(const std::vector<std::string>& argv, const std::string& directory) {
  ProgramRun r = run(argv, directory);
  std::string command;
  for (const std::string& a : argv) command += a + " ";
  EXPECT_EQ(r.exit_status, 0) << command << "\nout:\n" << r.out << "\nerr:\n" << r.err;
  return r;
}

}  // namespace tvcmelody::test
