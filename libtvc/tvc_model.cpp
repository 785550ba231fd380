#include "tvc_model.h"

#include <algorithm>
#include <cmath>

namespace tvc {

double pitch_frequency(int pitch) {
  if (pitch == kRestPitch) return 0.0;
  return kToneClockHz / (4096 - pitch);
}

double volume_amplitude(int volume) { return static_cast<double>(volume & kMaxVolume) / kMaxVolume; }

int pitch_for_note(int midi_note) {
  const double f = 440.0 * std::pow(2.0, (midi_note - 69) / 12.0);
  return static_cast<int>(std::lround(4096.0 - kToneClockHz / f));
}

namespace {

// The units statement k of the player lines sounds in a pair of I = duration.
int statement_units(std::size_t k, int duration, PairPlace place) {
  const PlayerStatement& s = kPlayerStatements[k];
  const int d = s.takes_pair_duration ? duration : s.duration;
  const bool followed = !(place.last && k + 1 == kPlayerStatements.size());
  const int units = d == 0 ? 0 : (followed ? d - 1 : d);
  return place.first && k == 0 ? std::max(0, units - 1) : units;
}

}  // namespace

std::vector<Segment> pair_segments(int pitch, int duration, PairPlace place) {
  std::vector<Segment> segments;
  for (std::size_t k = 0; k < kPlayerStatements.size(); ++k)
    segments.push_back({pitch, kPlayerStatements[k].volume, static_cast<double>(statement_units(k, duration, place))});
  return segments;
}

// Asked for every pair of every fit: the same sum as pair_segments', without its vector.
int pair_units(int duration, PairPlace place) {
  int total = 0;
  for (std::size_t k = 0; k < kPlayerStatements.size(); ++k) total += statement_units(k, duration, place);
  return total;
}

double pair_start_delay(int previous_duration) { return previous_duration <= 1 ? kReadUnits : 0.0; }

double first_sound_lead(std::size_t program_lines) {
  constexpr double kRunUnits = 2.76303;             // from the interrupt that reads RUN's Enter
  constexpr double kRunUnitsPerLine = 0.00261196;  // 52.49 us a line
  constexpr double kHandlerUnits = 0.0639;          // 1.284 ms of the interrupt's handler
  constexpr double kFirstMetInterrupt = 3;           // those before it are in kRunUnits
  double at = kRunUnits + kRunUnitsPerLine * static_cast<double>(program_lines);
  for (double interrupt = kFirstMetInterrupt; interrupt < at + kHandlerUnits; ++interrupt) at += kHandlerUnits;
  return std::ceil(at) - at;
}

std::vector<double> pair_starts(const std::vector<int>& durations, double first_lead) {
  std::vector<double> starts;
  starts.reserve(durations.size());
  long long units = 0;
  for (std::size_t k = 0; k < durations.size(); ++k) {
    starts.push_back(k == 0 ? 0.0 : static_cast<double>(units) + first_lead + pair_start_delay(durations[k - 1]));
    units += pair_units(durations[k], place_of(k, durations.size()));
  }
  return starts;
}

}  // namespace tvc
