// The options that shape a melody, read the same way by every program that makes one
// (tvcmelody, tvcsong).
#pragma once

#include <optional>

#include "cli.h"
#include "melody.h"
#include "parts.h"
#include "section.h"

namespace tvcmelody {

struct MelodyOptions {
  Selection selection;
  ChordRule chord = ChordRule::high;
  std::optional<int> transpose;
  double speed = 100;
  std::optional<BarRange> bars;
};

// The usage lines of those options, for --help.
inline constexpr const char* kMelodyOptionsUsage =
    "  --track N|NAME      take the melody from this track (numbered from 1, or its name)\n"
    "  --channel N         take the melody from this channel (1 to 16)\n"
    "  --chord high|low|first   which note of a chord stays (default high)\n"
    "  --transpose N       move by N semitones (default: the octaves that fit the TVC best)\n"
    "  --speed PERCENT     play at this speed (default 100)\n"
    "  --bars FROM-TO      take only these bars (counted from 1 as --list counts them)\n";

// Takes the current option, and its value, when it is one of those; false for any other.
// A wrong value throws tvc::cli::UsageError.
bool take_melody_option(tvc::cli::Arguments& args, MelodyOptions& options);

}  // namespace tvcmelody
