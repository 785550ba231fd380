// What the tvcmelody tests add to the project's test helpers (tvctest).
#pragma once

#include <string>
#include <vector>

#include "fixture.h"
#include "midi_write.h"
#include "run_program.h"

namespace tvcmelody::test {

using tvctest::file_exists;
using tvctest::read_file;
using tvctest::TempDir;
using tvctest::write_file;

using ProgramRun = tvctest::RunResult;

// The programs under test as the environment names them: TVCMELODY_PROGRAM and
// TVCMELODY_LAUNCHER, MIDI2TVC_PROGRAM and MIDI2TVC_LAUNCHER.
using tvctest::program_from_environment;
using tvctest::run_in;
// A helper that runs as it stands: abc2midi, Python.
tvctest::RunOptions helper(const std::string& path);

// Runs the program with the arguments in directory, with an empty standard input, and
// fails the test with the command and what it printed unless it ended with status 0.
ProgramRun run_ok(const tvctest::RunOptions& program, const std::vector<std::string>& args,
                  const std::string& directory);

}  // namespace tvcmelody::test
