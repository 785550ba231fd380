// Texts that more than one program prints.
#pragma once

#include <string>

namespace tvc {

// "C4" is MIDI note 60, "F#2" 42; any number has a name, those below 0 and above 127 too.
std::string note_name(int key);
// Two decimals without the zeros at the end: "1.5", "2", "0.33".
std::string trimmed_number(double value);

}  // namespace tvc
