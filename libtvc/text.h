// Texts that more than one program prints.
#pragma once

#include <string>
#include <string_view>

namespace tvc {

// "C4" is MIDI note 60, "F#2" 42; any number has a name, those below 0 and above 127 too.
std::string note_name(int key);
// Two decimals without the zeros at the end: "1.5", "2", "0.33".
std::string trimmed_number(double value);

// Text in plain ASCII, for names a TVC or a narrow column can show: UTF-8 where the bytes
// are valid UTF-8, Latin-1 where they are not; Latin letters without their accents
// ("Melodía" -> "Melodia", "ő" -> "o"), those written as two letters as two ("ß" ->
// "ss", "Æ" -> "AE"); anything else, control characters too, as `unknown` ("" drops it).
std::string plain_ascii(std::string_view text, std::string_view unknown);

}  // namespace tvc
