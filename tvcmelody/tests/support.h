// What the tvcmelody tests add to the project's test helpers (tvctest).
#pragma once

#include <string>
#include <vector>

#include "midi_write.h"
#include "run_program.h"

namespace tvcmelody::test {

using tvctest::file_exists;
using tvctest::read_file;
using tvctest::TempDir;
using tvctest::write_file;

void write_file(const std::string& path, const tvc::midi::Bytes& bytes);

using ProgramRun = tvctest::RunResult;

// Runs argv[0] with the arguments in directory, with an empty standard input.
ProgramRun run(const std::vector<std::string>& argv, const std::string& directory);

// The same, and fails the test with the command and what it printed unless it ended
// with status 0.
ProgramRun run_ok(const std::vector<std::string>& argv, const std::string& directory);

}  // namespace tvcmelody::test
