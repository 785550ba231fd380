// Where a tick of the source stands: in seconds by the tempo map, in bars and beats
// by the time signatures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "smf.h"

namespace tvcmelody {

struct TempoChange {
  std::uint64_t tick;
  std::uint32_t microseconds_per_quarter;
};

struct TimeSignature {
  std::uint64_t tick;
  int numerator;
  int denominator;  // 1, 2, 4, 8 ...
};

class TempoMap {
 public:
  // changes in tick order; before the first one (and without any) 120 beats per minute.
  TempoMap(int division, std::vector<TempoChange> changes);
  // SMPTE time: a fixed number of ticks a second.
  explicit TempoMap(double ticks_per_second);
  double seconds(std::uint64_t tick) const;

 private:
  struct Span {
    std::uint64_t tick;
    double start_seconds;
    double seconds_per_tick;
  };
  std::vector<Span> spans_;  // starts with the one at tick 0
};

class Metre {
 public:
  // signatures in tick order; before the first one (and without any) 4/4.
  Metre(int division, std::vector<TimeSignature> signatures);
  // "bar 3 beat 2", "bar 3 beat 2.5": both counted from 1, the beat in the signature's
  // note value.
  std::string at(std::uint64_t tick) const;
  // The bar a tick stands in, counted from 1 as at() counts it.
  std::uint64_t bar_at(std::uint64_t tick) const;
  // How strong the beat a tick stands on is: highest on a bar line, then the middle of
  // a bar of an even number of beats, a beat, each half of the one before down to a
  // 128th of the beat; 0 for a tick between those. A tick or two off counts as on.
  int strength(std::uint64_t tick) const;
  // The tick where a bar (counted from 1) begins.
  std::uint64_t bar_start(std::uint64_t bar) const;
  const std::vector<TimeSignature>& signatures() const { return signatures_; }

 private:
  struct Span {
    TimeSignature signature;
    std::uint64_t first_bar;  // counted from 0
  };
  const Span& span_at(std::uint64_t tick) const;
  // Whole bars from the span's signature to the tick.
  std::uint64_t bars_into(const Span& span, std::uint64_t tick) const;
  int division_;
  std::vector<TimeSignature> signatures_;
  std::vector<Span> spans_;
};

// The tempo map and the time signatures that rule the given track: for formats 0 and
// 1 those of all tracks, for format 2 those of that track alone. At one tick the last
// event in file order wins.
std::vector<TempoChange> tempo_changes(const Smf& smf, std::size_t track);
// The seconds of the ticks of the given track: by its tempo changes, or in SMPTE time
// by the file's division alone.
TempoMap tempo_map(const Smf& smf, std::size_t track);
std::vector<TimeSignature> time_signatures(const Smf& smf, std::size_t track);

}  // namespace tvcmelody
