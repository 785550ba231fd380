// The General MIDI names of the 128 programs.
#pragma once

#include <string>

namespace tvcmelody {

// "41 Violin" for program 40 (programs counted from 1, as General MIDI lists them);
// "kit 1" on the drum channel; "-" for no program change (-1).
std::string instrument_text(int program, bool drums);

}  // namespace tvcmelody
