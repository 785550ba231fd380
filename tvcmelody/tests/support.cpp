/*
 * Turns a nonzero exit of a child program into a test failure that shows its command line and
 * output.
 */
#include "support.h"

#include <gtest/gtest.h>

namespace tvcmelody::test {

tvctest::RunOptions helper(const std::string& path) {
  tvctest::RunOptions options;
  options.program = path;
  return options;
}

ProgramRun run_ok(const tvctest::RunOptions& program, const std::vector<std::string>& args,
                  const std::string& directory) {
  ProgramRun r = tvctest::run_in(program, args, directory);
  std::string command = program.program;
  for (const std::string& a : args) command += " " + a;
  // EXPECT rather than ASSERT, so the caller still gets the result after a failure.
  EXPECT_EQ(r.exit_status, 0) << command << "\nout:\n" << r.out << "\nerr:\n" << r.err;
  return r;
}

}  // namespace tvcmelody::test
