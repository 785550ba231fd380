#include "support.h"

#include <gtest/gtest.h>

namespace tvcmelody::test {

void write_file(const std::string& path, const tvc::midi::Bytes& bytes) {
  tvctest::write_file(path, std::string(bytes.begin(), bytes.end()));
}

tvctest::RunOptions under_test(const std::string& name) { return tvctest::program_from_environment(name); }

tvctest::RunOptions helper(const std::string& path) {
  tvctest::RunOptions options;
  options.program = path;
  return options;
}

ProgramRun run(tvctest::RunOptions program, const std::vector<std::string>& args, const std::string& directory) {
  program.args = args;
  program.directory = directory;
  program.input = "";
  return tvctest::run_program(program);
}

ProgramRun run_ok(const tvctest::RunOptions& program, const std::vector<std::string>& args,
                  const std::string& directory) {
  ProgramRun r = run(program, args, directory);
  std::string command = program.program;
  for (const std::string& a : args) command += " " + a;
  EXPECT_EQ(r.exit_status, 0) << command << "\nout:\n" << r.out << "\nerr:\n" << r.err;
  return r;
}

}  // namespace tvcmelody::test
