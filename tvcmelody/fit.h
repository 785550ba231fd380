// Timing the voice for the TVC, and the melody file that midi2tvc reads.
//
// midi2tvc writes a note group's duration ticks div 5 and its gap ticks div 5 as the
// DURATION values I of DATA pairs. The output file therefore counts 5 ticks to one
// TVC unit: kDivision ticks to the quarter note at kTempo microseconds per quarter
// makes one tick a fifth of tvc::kUnitSeconds, so a MIDI player plays it at the
// TVC's speed. The ticks below a multiple of 5 are free, since midi2tvc drops them;
// they are set to 4 where the form allows, so that the file's note lasts 5 I + 4 ticks
// where the TVC's pair lasts I + 1 units (5 I + 5 ticks). The first pair lasts I units
// on the TVC (tvc::pair_units), and its note 5 I ticks. A pair of I = 0 or 1 takes 2
// units all the same, and the pair after it begins tvc::kReadUnits late; a player of the
// file hears such a note shorter than the TVC plays it.
#pragma once

#include <cstdint>
#include <vector>

#include "melody.h"
#include "midi_write.h"
#include "timeline.h"

namespace tvcmelody {

inline constexpr std::uint16_t kDivision = 125;
inline constexpr std::uint32_t kTempo = 502400;  // 125 ticks of 4019.2 us; its bytes 07 AA 80 hold no 0x90
// The form's limits: a duration of one byte or 0x81 and a byte, a gap of one byte.
inline constexpr int kMaxDurationTicks = 255;
inline constexpr int kMaxGapTicks = 127;
// midi2tvc lists at most this many note groups.
inline constexpr int kMaxGroups = 65535;
// The note that midi2tvc has no pitch code for, and so writes as the rest code.
inline constexpr std::uint8_t kRestNote = 0;

struct Fit {
  std::vector<tvc::midi::MelodyNote> groups;
  std::vector<std::uint64_t> group_ticks;  // of each group's note in the source; of a rest group, the next note's
  int notes_split = 0;         // long notes played as repeated notes
  int pieces_added = 0;        // the repeated notes added by splitting
  int rest_groups = 0;         // groups that play a long rest
  int gap_rests = 0;           // rests played as the gap after a note
  int zero_durations = 0;      // notes played with DURATION 0
  int short_rests_joined = 0;  // rests too short for a pair of their own, the note before held through them
  int run_notes_dropped = 0;   // notes of runs faster than the TVC plays, left out
  double leading_seconds = 0;  // the silence before the first note, left out
  double source_seconds = 0;   // from the first onset to the last note's end, speed applied
  int tvc_units = 0;           // what the pairs take on the TVC, in whole units
  double first_sound_lead = 0;  // and the first SOUND's fraction of a unit before them (tvc::first_sound_lead)
};

// The DATA pairs' durations from the absolute times of the tones, scaled by 100 /
// speed_percent. Each pair's I is chosen so that the next pair begins nearest to the
// source's time at that point, counted from the first note's onset, as the TVC plays
// them: the pairs' whole units (tvc::pair_units: the first a unit shorter than the
// others, none shorter than 2) and the late start after a pair of I = 0 or 1
// (tvc::pair_start_delay), every later pair after the first SOUND's lead for the
// listing's program (tvc::first_sound_lead). The rounding error of one pair is carried into the next, and a
// long song does not drift. What the TVC cannot play as short as the source has it is
// paid for by its neighbours, so the next note keeps its place: a rest too short for a
// pair of its own (under 2 units, or with its note under the 4.5 units both take at the
// least) is left out and the note before it sounds on; a note before a rest gives up
// what the rest's shortest pair needs; of a run of notes under 2 units apart those that
// fit keep their places, the stronger beats by the metre first, and the others are left
// out. Every such change is recorded. A melody longer than midi2tvc can list throws
// std::runtime_error.
Fit fit_time(const std::vector<Tone>& tones, const TempoMap& tempo, const Metre& metre, double speed_percent,
             std::vector<Change>& changes);
// The same with every beat as strong as any other.
Fit fit_time(const std::vector<Tone>& tones, const TempoMap& tempo, double speed_percent, std::vector<Change>& changes);

// The file's tempo: kTempo makes 5 ticks one unit, but the file's note lasts 5 I + 4
// ticks where the TVC's pair lasts I + 1 units, or 2 for I = 0 and 1, and starts later
// after a short pair. So the tempo is chosen that puts the last note's onset where the
// TVC plays it (tvc::pair_starts): however many short notes a long song has, a player of
// the file ends with the TVC. Its three bytes hold no 0x90, which midi2tvc would take
// for the start of the notes.
std::uint32_t file_tempo(const Fit& fit);

// The file midi2tvc reads.
tvc::midi::Bytes melody_bytes(const Fit& fit);

}  // namespace tvcmelody
