// A picture of a song and of what the TVC plays of it, as SVG: every part of the song as
// a lane along one time line (the drums faint), the part taken drawn strongly and
// labelled with why, the runner-up marked; below, the notes the TVC plays, each change
// of the log marked where it happens; bar numbers along the top. A long song wraps into
// rows of tvc::TimeRows.
//
// What the tests and the page read back: every row is a <g class="row">; in it the bar
// numbers are <text class="bar">, a lane is a <g class="lane"> (its class also "chosen",
// "runner-up" or "drums") with data-track and data-channel counted from 1, a note of the
// song a <rect class="part-note">, a note the TVC plays a <rect class="tvc-note"> with
// data-key, and a change a <g class="change"> with data-kind (chord, under, cut, fold,
// split, zero, and rest for a rest the timing left out, which the log only counts)
// holding a <line> where it happens and a <title> with its log line.
#pragma once

#include <string>

#include "melody_of.h"

namespace tvcmelody {

// The name the picture gives a change's kind, its marks' class: "chord", "under", "cut",
// "fold", "split", "zero", "rest" or "run".
std::string change_kind(const Change& change);

// title names the song; it may hold any bytes.
std::string song_picture(const MadeMelody& melody, const std::string& title);

}  // namespace tvcmelody
