// A piano roll of a timeline as an SVG picture.
#pragma once

#include <string>

#include "render.h"

namespace tvcplay {

// The MIDI note nearest to the tone of a PITCH code (equal temperament, A4 = 440 Hz),
// 0 to 127.
int nearest_midi_note(int pitch);

// Time across in seconds, MIDI note up; one <rect> per note, rests left empty, the C of
// each octave named at its line, and nothing else drawn as a <rect>.
// Time wraps into rows of tvc::TimeRows for a melody longer than one row.
// The title is shown as it stands where it is UTF-8, with U+FFFD for every byte that is
// not part of a character, or is a control character, so that any file name gives a
// well-formed picture.
std::string piano_roll_svg(const Timeline& timeline, const std::string& title);

}  // namespace tvcplay
