// What the tvccas tests share: listings of a chosen program size, running the binaries.
#pragma once

#include <string>
#include <vector>

#include "fixture.h"
#include "run_program.h"
#include "tokenise.h"

namespace tvccas::test {

using tvc::Bytes;

// The worked example: three note groups as midi2tvc writes them.
inline constexpr const char* kExampleDataLine = "300 data 3349,4,4095,2,3431,28,3503,9,4095,0,-1,-1";

// The example's program bytes as TVC BASIC 1.2's own tokeniser stored them: 158 bytes.
extern const Bytes kExampleProgram;

// A listing that midi2tvc's form allows whose tokenised program is exactly
// program_bytes long (122 or more, not 123 to 125).
std::string listing_of_program_size(std::size_t program_bytes);

// The program bytes of a listing text, through the shared reader.
Bytes program_of(const std::string& listing);

// Runs tvccas, or midi2tvc, in the directory with an empty standard input: the programs
// the environment names (TVCCAS_PROGRAM and TVCCAS_LAUNCHER, MIDI2TVC_...).
tvctest::RunResult run_tvccas(const tvctest::TempDir& dir, const std::vector<std::string>& arguments,
                              bool as_nobody = false);
tvctest::RunResult run_midi2tvc(const tvctest::TempDir& dir, const std::vector<std::string>& arguments);

}  // namespace tvccas::test
