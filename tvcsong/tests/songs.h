// The songs tvcsong's tests take the whole way, built here with libtvc's MIDI writer or
// by abc2midi.
#pragma once

#include <string>

namespace tvcsong::test {

// A pop arrangement: a sung tune over chords, a bass and drums; with names the tracks
// say what they are ("Vocal", "Piano", "Bass", "Drums"), without they say nothing.
std::string pop_song(bool named);
// Two hands on one piano track: the tune above, chords below, all on channel 1.
std::string piano_piece();
// A tune far longer than a TVC holds: some 7,000 sixteenth notes.
std::string long_song();
// A folk tune with chords, as ABC for abc2midi (its gchords go to a channel of their own).
extern const char* const kFolkTune;

// The picture's song: 120 quarter notes a minute in 4/4, so that a bar is 2 s and a row
// of 30 s holds 15 bars. Track 1 "Lead" plays a quarter note a beat through 20 bars, with
// a chord at bar 3, a note overlapping the next at bar 5, a note of 3 s at bar 8, one
// above the TVC's range at bar 12 and a rest of 5 ms after bar 17's first; track 2 "Chords" holds whole-bar chords, channel 10
// the drums.
std::string picture_song();

}  // namespace tvcsong::test
