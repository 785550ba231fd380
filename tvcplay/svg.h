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
std::string piano_roll_svg(const Timeline& timeline, const std::string& title);

}  // namespace tvcplay
