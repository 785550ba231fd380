// The TVC's sound generator and the timing of midi2tvc's player lines, in one place.
//
// Everything the companions know about how a listing sounds on a TVC running BASIC 1.2
// is here: a better measurement changes this file and nothing else.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace tvc {

// 3.125 MHz / 16 drives a 12-bit divider: f = kToneClockHz / (4096 - PITCH).
inline constexpr double kToneClockHz = 195312.5;
// PITCH 4095 stops the oscillator.
inline constexpr int kRestPitch = 4095;
// One DURATION unit is one video interrupt: 314 lines of 64 us.
inline constexpr double kUnitSeconds = 0.020096;
// The notes that have a pitch code in midi2tvc's table.
inline constexpr int kLowestNote = 31;
inline constexpr int kHighestNote = 107;
inline constexpr int kMaxVolume = 15;

// Frequency in Hz of a PITCH value; 0 for the rest code. The tone is a square wave.
double pitch_frequency(int pitch);
// The 4-bit DAC takes VOLUME as a linear amplitude: 0 for VOLUME 0, 1 for kMaxVolume.
double volume_amplitude(int volume);
// Equal temperament, A4 = 440 Hz: round(4096 - kToneClockHz / f).
int pitch_for_note(int midi_note);

// One SOUND statement of the player lines:
//   250 SOUND; PITCH G,DURATION 2,VOLUME 4
//   270 SOUND; PITCH G,DURATION 2,VOLUME 6
//   280 SOUND; PITCH G,DURATION I,VOLUME 8
// A statement with takes_pair_duration plays DURATION I, the pair's own duration.
struct PlayerStatement {
  int duration;
  int volume;
  bool takes_pair_duration;
};
inline constexpr std::array<PlayerStatement, 3> kPlayerStatements{{
    {2, 4, false},
    {2, 6, false},
    {0, 8, true},
}};

// A stretch of sound at one pitch and volume, in DURATION units.
struct Segment {
  int pitch;
  int volume;
  double units;  // whole units, but for the delay of a pair that starts late
};

// Where a pair stands in the run of the listing's pairs.
struct PairPlace {
  bool first = false;  // the first pair the player plays
  bool last = false;   // the final pair before the end pair -1,-1
};
inline PairPlace place_of(std::size_t index, std::size_t count) { return {index == 0, index + 1 == count}; }

// What one DATA pair (G, I) sounds like. With the queued "SOUND;" form a statement
// waits until the one playing has at most one unit left: a statement that another
// follows sounds DURATION - 1 units, the last statement of the whole listing its whole
// DURATION, and DURATION 0 silences at once. So a pair with I >= 3 is 1 unit at volume
// 4, 1 at volume 6 and I - 1 at volume 8, I + 1 units in all; a pair of I = 0, 1 or 2
// still takes its two statements of DURATION 2 and the interpreter's time to read the
// next pair, so no pair takes less than 2 units: after the first, a pair lasts
// max(I + 1, 2) units, notes and rests alike. Measured on BASIC 1.2 (an emulated TVC
// 64k, every pair's start read from the sound ports): twenty pairs of I = 0 in a row
// take 40.5 units, twenty of I = 1 as many, twenty of I = 2 take 60.0.
// The first pair is the exception: nothing plays before it, so its first SOUND starts
// at once, between two video interrupts, and its first unit ends at the next
// interrupt. Measured on BASIC 1.2, a first pair of I = 4 takes 4.16 units: the
// fraction is left out, and the first statement of the run counts one unit less.
// These are whole units, counted from interrupt to interrupt; pair_start_delay says
// how far after its interrupt a pair's sound begins.
std::vector<Segment> pair_segments(int pitch, int duration, PairPlace place);
// The time a pair takes, in units: the sum of its segments.
int pair_units(int duration, PairPlace place = {});

// After a pair of I = 0 or 1 nothing is left playing that the next pair could wait
// for: its first SOUND starts as soon as the interpreter has read the pair, this long
// after the interrupt its whole units count from. Measured on BASIC 1.2: after a long
// pair, a pair of I = 0 or 1 lasts 2.53 units and the pair after it 0.53 units less;
// in a run of such pairs each starts as late, so the delay never adds up. A pair after
// one of I >= 2 starts on its interrupt.
inline constexpr double kReadUnits = 0.53;
// How late a pair's sound begins against its place in whole units: kReadUnits after a
// pair of I = 0 or 1, nothing after a longer one.
double pair_start_delay(int previous_duration);

// The first pair's first SOUND starts wherever the interpreter happens to be between two
// interrupts, and sounds until the next one: its whole units leave that fraction out,
// and every later pair starts that much later than its whole units count. The fraction
// is where RUN's work ends against the 50 Hz clock. Measured on BASIC 1.2 with a
// program quick-loaded and RUN typed, as emulators run a .cas (the key is read at an
// interrupt): the first SOUND comes 2.763 units after that interrupt and 52.5 us later
// for every line of the program, which RUN steps through whatever their length, and
// each interrupt it meets on the way adds the 1.28 ms its handler takes. So a first
// pair of I = 4 takes 4.21 units in a program of 9 lines, 4.11 in one of 49, 4.99 in
// one of 69 and 4.73 in one of 169. A program loaded from its tape sound runs the same
// RUN from another point (a first pair of I = 22 took 22.78 units where the .cas took
// 22.21); a TVC's user types RUN at any moment.
double first_sound_lead(std::size_t program_lines);
// Where a listing's length is not known yet: a lead in the middle of the unit.
inline constexpr double kMiddleLead = 0.5;

// Where the sound of each of a listing's pairs begins, given their durations I in
// order, in units from the first pair's first SOUND: the whole units of the pairs
// before it, the first SOUND's lead, and its pair_start_delay.
std::vector<double> pair_starts(const std::vector<int>& durations, double first_lead);

}  // namespace tvc
