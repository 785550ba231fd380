// The notes of a source melody as tvcmelody was given them, for setting the emulated
// TVC's note starts against.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "emulator.h"

namespace tvcemu {

// The notes of the part on track (counted from 0) and channel (0 to 15) of a MIDI file,
// timed by its tempo map, their pitch codes those of the notes moved by transpose and
// folded into the TVC's range as tvcmelody does. Notes of key 0, which tvcmelody's
// melody files hold for rests, are left out.
std::vector<SourceNote> source_notes(const std::string& path, std::size_t track, int channel, int transpose);

}  // namespace tvcemu
