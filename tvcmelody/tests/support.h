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

// The program under test as the environment names it: NAME_PROGRAM and NAME_LAUNCHER,
// NAME "TVCMELODY" or "MIDI2TVC".
tvctest::RunOptions under_test(const std::string& name);
// A helper that runs as it stands: abc2midi, Python.
tvctest::RunOptions helper(const std::string& path);

// Runs the program with the arguments in directory, with an empty standard input.
ProgramRun run(tvctest::RunOptions program, const std::vector<std::string>& args, const std::string& directory);

// The same, and fails the test with the command and what it printed unless it ended
// with status 0.
ProgramRun run_ok(const tvctest::RunOptions& program, const std::vector<std::string>& args,
                  const std::string& directory);

}  // namespace tvcmelody::test
