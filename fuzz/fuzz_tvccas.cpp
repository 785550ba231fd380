// tvccas on an arbitrary listing: the tokeniser, the .cas file, the tape blocks and the
// tape audio. A listing the reader refuses, a line the tokeniser refuses or a program
// too long for the TVC's memory are the only failures; everything made must have the
// size its header states.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include "cas.h"
#include "fuzz_check.h"
#include "listing.h"
#include "tape.h"
#include "tokenise.h"

namespace {

using fuzzcheck::check;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The listing, then after a NUL byte the options: "a" for autorun, then a tape name.
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = std::min(all.find('\0'), all.size());
  const std::string_view text = all.substr(0, cut), options = all.substr(std::min(cut + 1, all.size()));
  const bool autorun = !options.empty() && options[0] == 'a';
  const std::string_view given_name = options.substr(options.empty() ? 0 : 1);
  tvc::Bytes program;
  try {
    program = tvc::tokenise_program(tvc::parse_listing(text));
  } catch (const tvc::ListingError&) {
    return 0;
  } catch (const std::length_error&) {
    return 0;
  }
  check(!program.empty(), "a program of no size");
  if (program.size() > tvc::kMaxProgramBytes) return 0;  // tvccas refuses it: the TVC cannot run it
  const tvc::Bytes cas = tvccas::cas_file(program, autorun);
  check(cas.size() >= tvccas::kCasHeaderBytes + program.size(), "a .cas file shorter than its program");
  const std::string name = tvccas::is_tape_name(given_name) ? std::string(given_name)
                                                             : tvccas::default_tape_name(std::string(given_name) + ".wav");
  check(tvccas::is_tape_name(name), "a default tape name the tape refuses");
  const tvccas::TapeBlocks blocks = tvccas::tape_blocks(program, name, autorun);
  check(blocks.data.size() >= program.size(), "tape data shorter than the program");
  const tvc::Bytes wav = tvccas::tape_wav(blocks);
  check(wav.size() > 44 && tvccas::wav_seconds(wav) > 0, "tape audio of no length");
  return 0;
}
