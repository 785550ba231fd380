// From the notes of one part to the one voice the TVC plays: chords reduced to one
// note, overlaps cut, the range fitted. Every lossy change is recorded at its tick.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "parts.h"
#include "text.h"
#include "timeline.h"

namespace tvcmelody {

// A lossy change, reported at the bar and beat of its tick.
// What a change of the log did, as the picture marks it.
enum class ChangeKind {
  chord,  // a chord's note dropped
  under,  // a note under a held one left out
  cut,    // a note cut where the next begins
  fold,   // a note folded into the TVC's range
  split,  // a long note split into repeated ones
  zero,   // a note rounded to DURATION 0
  rest,   // a rest too short for the TVC left out
  run,    // a note of a run faster than the TVC plays left out
};

struct Change {
  std::uint64_t tick;
  ChangeKind kind;
  std::string text;
};

using tvc::note_name;

enum class ChordRule { high, low, first };

struct Tone {
  std::uint64_t start;  // ticks
  std::uint64_t end;
  int key;     // as played
  int source;  // as the source has it, for the reports
};

struct Voice {
  std::vector<Tone> tones;  // one after the other, none overlapping the next
  int chord_notes_dropped = 0;
  int copies_dropped = 0;    // a key struck again at the same time: the note is played once
  int notes_cut = 0;         // cut by at least one TVC unit, each reported
  int overlaps_trimmed = 0;  // legato overlaps shorter than a unit, counted only
};

// The summary's words for the notes one voice left out of chords: "3 chord notes
// dropped", and ", 178 notes written twice played once" when there were copies.
std::string dropped_notes_text(const Voice& voice);

// Notes whose onsets follow each other within a 128th note, all within a 32nd note of
// the first, form one chord; the rule picks the note that stays, and the chord's tone
// starts at its first onset. With the high (low) rule a note that begins and ends under
// a higher (lower) held note is left out. A tone that still sounds when the next begins
// is cut there.
Voice one_voice(const std::vector<Note>& notes, ChordRule rule, int division, const TempoMap& tempo,
                std::vector<Change>& changes);

// The whole number of octaves, in semitones, that puts the most tones into the TVC's
// range; the smaller shift among equals, down before up.
int best_octave_shift(const std::vector<Tone>& tones);

// Moves every tone by transpose semitones, then folds those still outside the TVC's
// range by octaves into it. Returns the number folded.
int fit_range(std::vector<Tone>& tones, int transpose, std::vector<Change>& changes);

}  // namespace tvcmelody
