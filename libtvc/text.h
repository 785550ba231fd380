// Texts that more than one program prints.
#pragma once

#include <string>
#include <string_view>

namespace tvc {

// "C4" is MIDI note 60, "F#2" 42; any number has a name, those below 0 and above 127 too.
std::string note_name(int key);
// Two decimals without the zeros at the end: "1.5", "2", "0.33".
std::string trimmed_number(double value);

// "1 note", "3 notes".
std::string plural(int n, std::string_view one, std::string_view many);
// Minutes and seconds to the hundredth: "3:05.99".
std::string duration_text(double seconds);

// Text in plain ASCII, for names a TVC or a narrow column can show: UTF-8 where the bytes
// are valid UTF-8, Latin-1 where they are not; Latin letters without their accents
// ("Melodía" -> "Melodia", "ő" -> "o"), those written as two letters as two ("ß" ->
// "ss", "Æ" -> "AE"); anything else, control characters too, as `unknown` ("" drops it).
std::string plain_ascii(std::string_view text, std::string_view unknown);

// Text for an XML element or attribute: markup characters escaped, and every byte that is
// not part of a character a reader would show (a control character, a byte of no UTF-8
// character: a file name may hold any byte but '/' and NUL) as U+FFFD, so that any text
// gives a well-formed picture.
std::string xml_escaped(std::string_view text);

}  // namespace tvc
