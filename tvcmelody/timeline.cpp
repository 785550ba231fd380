/*
 * Turns a MIDI file's tempo and time signature events into lookups from tick to seconds, bar, beat
 * and metrical strength. The free functions gather the events in tick order, one per tick;
 * TempoMap and Metre build spans from them in their constructors. A lookup binary-searches for the
 * span that holds its tick and counts on from that span's start. The constructors rely on that
 * order, and put a default at tick 0 if none is there, so that the search finds a span for every
 * tick.
 */
#include "timeline.h"

#include <algorithm>
#include <cmath>

#include "text.h"

namespace tvcmelody {

namespace {

constexpr std::uint32_t kDefaultTempo = 500000;  // 120 quarter notes per minute

// The stable sort keeps events of one tick in the order they were read, so the last one read wins.
template <typename Event>
std::vector<Event> last_at_each_tick(std::vector<Event> events) {
  std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.tick < b.tick; });
  std::vector<Event> out;
  for (const Event& e : events) {
    if (!out.empty() && out.back().tick == e.tick)
      out.back() = e;
    else
      out.push_back(e);
  }
  return out;
}

// The tracks of a format 2 file are independent sequences, so only the given track counts there;
// otherwise every track does and the argument is ignored.
template <typename Visit>
void each_ruling_meta(const Smf& smf, std::size_t track, Visit visit) {
  for (std::size_t t = 0; t < smf.tracks.size(); ++t) {
    if (smf.format == 2 && t != track) continue;
    for (const MetaEvent& m : smf.tracks[t].meta_events) visit(m);
  }
}

// At a division of 480, a beat of 6/8 is 240 ticks. It stays a double because a small note value
// may not be a whole number of ticks.
double beat_ticks(int division, const TimeSignature& s) { return division * 4.0 / s.denominator; }

}  // namespace

TempoMap::TempoMap(int division, std::vector<TempoChange> changes) {
  if (changes.empty() || changes.front().tick != 0) changes.insert(changes.begin(), {0, kDefaultTempo});
  double seconds = 0;
  for (const TempoChange& c : changes) {
    // Each span starts at the time the one before has run up: at division 480 and 500000
    // microseconds, a change at tick 960 starts at 1.0 s.
    if (!spans_.empty()) seconds += static_cast<double>(c.tick - spans_.back().tick) * spans_.back().seconds_per_tick;
    spans_.push_back({c.tick, seconds, c.microseconds_per_quarter / 1e6 / division});
  }
}

TempoMap::TempoMap(double ticks_per_second) : spans_{{0, 0.0, 1.0 / ticks_per_second}} {}

double TempoMap::seconds(std::uint64_t tick) const {
  // The first span starting after the tick; the one before it holds the tick, so a tick right on a
  // change belongs to the new tempo.
  auto after =
      std::upper_bound(spans_.begin(), spans_.end(), tick, [](std::uint64_t t, const Span& s) { return t < s.tick; });
  const Span& span = *(after - 1);
  return span.start_seconds + static_cast<double>(tick - span.tick) * span.seconds_per_tick;
}

Metre::Metre(int division, std::vector<TimeSignature> signatures) : division_(division) {
  if (signatures.empty() || signatures.front().tick != 0) signatures.insert(signatures.begin(), {0, 4, 4});
  for (TimeSignature s : signatures) {
    std::uint64_t first_bar = 0;
    if (!spans_.empty()) {
      const Span& prev = spans_.back();
      const double bar = beat_ticks(division_, prev.signature) * prev.signature.numerator;
      // The small addend keeps a quotient that rounding left just under a whole number from losing
      // a bar.
      const double whole_bars = std::floor((s.tick - prev.signature.tick) / bar + 1e-9);
      const double late = static_cast<double>(s.tick - prev.signature.tick) - whole_bars * bar;
      // abc2midi writes a karaoke file's signature a tick after the bar line it belongs to:
      // a signature less than a 32nd note late stands on that line, a later one starts a new
      // bar where it is. Taken as a bar of their own, those few ticks would count every
      // later bar one too high.
      if (late > 0 && late < division_ / 8.0) {
        // At division 480 in 4/4, a signature at tick 1921 is 1 tick late, under the limit of 60,
        // and moves to 1920.
        s.tick = prev.signature.tick + static_cast<std::uint64_t>(std::llround(whole_bars * bar));
        first_bar = prev.first_bar + static_cast<std::uint64_t>(whole_bars);
      } else {
        // A bar cut short still counts as one: at tick 2400 of that 4/4, 1.25 bars round up to 2.
        first_bar = prev.first_bar + static_cast<std::uint64_t>(std::ceil((s.tick - prev.signature.tick) / bar));
      }
      // A signature moved back onto the previous one's tick replaces it, so no two spans start
      // together.
      if (s.tick == prev.signature.tick) spans_.pop_back();
    }
    spans_.push_back({s, first_bar});
  }
  for (const Span& span : spans_) signatures_.push_back(span.signature);
}

const Metre::Span& Metre::span_at(std::uint64_t tick) const {
  auto after = std::upper_bound(spans_.begin(), spans_.end(), tick,
                                [](std::uint64_t t, const Span& s) { return t < s.signature.tick; });
  return *(after - 1);
}

std::uint64_t Metre::bars_into(const Span& span, std::uint64_t tick) const {
  const double offset_beats = static_cast<double>(tick - span.signature.tick) / beat_ticks(division_, span.signature);
  return static_cast<std::uint64_t>(std::floor(offset_beats / span.signature.numerator + 1e-9));
}

std::string Metre::at(std::uint64_t tick) const {
  const Span& span = span_at(tick);
  const std::uint64_t bars = bars_into(span, tick);
  const double offset_beats = static_cast<double>(tick - span.signature.tick) / beat_ticks(division_, span.signature);
  // Where the addend in bars_into rounded up to the next bar, the difference can fall just below
  // zero.
  const double beat_in_bar = std::max(0.0, offset_beats - static_cast<double>(bars) * span.signature.numerator);
  return "bar " + std::to_string(span.first_bar + bars + 1) + " beat " + tvc::trimmed_number(beat_in_bar + 1);
}

std::uint64_t Metre::bar_at(std::uint64_t tick) const {
  const Span& span = span_at(tick);
  return span.first_bar + bars_into(span, tick) + 1;
}

// Ranks a tick from 10 on a bar line to 0 off every grid: 9 is the middle of an even bar, 8 a
// beat, and each halving of the beat one less. At division 480 in 4/4, tick 960 gives 9, 480 gives
// 8 and 240 gives 7.
int Metre::strength(std::uint64_t tick) const {
  const Span& span = span_at(tick);
  const double beat = beat_ticks(division_, span.signature);
  const double bar = beat * span.signature.numerator;
  const double in_bar = static_cast<double>(tick - span.signature.tick) - static_cast<double>(bars_into(span, tick)) * bar;
  // A tick or two off the grid, as a file recorded from a keyboard has, counts as on it.
  const double slack = std::max(1.0, division_ / 96.0);
  const auto on_grid = [&](double step) {
    // The quarter-step limit keeps the slack from covering the whole of a fine grid, where every
    // tick would match.
    return std::abs(in_bar - std::round(in_bar / step) * step) <= std::min(slack, step / 4);
  };
  if (on_grid(bar)) return 10;
  if (span.signature.numerator % 2 == 0 && on_grid(bar / 2)) return 9;
  int level = 8;
  for (double step = beat; level > 0; step /= 2, --level)
    if (on_grid(step)) return level;
  return 0;
}

// The inverse of bar_at for bar lines: bars count from 1, and 0 is taken as 1.
std::uint64_t Metre::bar_start(std::uint64_t bar) const {
  const std::uint64_t index = bar > 0 ? bar - 1 : 0;
  auto after = std::upper_bound(spans_.begin(), spans_.end(), index,
                                [](std::uint64_t b, const Span& s) { return b < s.first_bar; });
  const Span& span = *(after - 1);
  const double bar_ticks = beat_ticks(division_, span.signature) * span.signature.numerator;
  return span.signature.tick +
         static_cast<std::uint64_t>(std::llround(static_cast<double>(index - span.first_bar) * bar_ticks));
}

std::vector<TempoChange> tempo_changes(const Smf& smf, std::size_t track) {
  std::vector<TempoChange> out;
  each_ruling_meta(smf, track, [&](const MetaEvent& m) {
    // The tempo is three bytes, highest first: 7, 161, 32 make 500000.
    if (m.type == kMetaTempo)
      out.push_back({m.tick, static_cast<std::uint32_t>(m.data[0] << 16 | m.data[1] << 8 | m.data[2])});
  });
  return last_at_each_tick(std::move(out));
}

TempoMap tempo_map(const Smf& smf, std::size_t track) {
  // With a fixed tick rate, tempo events have no effect on time.
  if (smf.ticks_per_second > 0) return TempoMap(smf.ticks_per_second);
  return TempoMap(smf.division, tempo_changes(smf, track));
}

std::vector<TimeSignature> time_signatures(const Smf& smf, std::size_t track) {
  std::vector<TimeSignature> out;
  each_ruling_meta(smf, track, [&](const MetaEvent& m) {
    // A numerator of 0 or a note value past 1/1024 counts nothing: such an event is left out.
    if (m.type == kMetaTimeSignature && m.data[0] > 0 && m.data[1] <= 10)
      out.push_back({m.tick, m.data[0], 1 << m.data[1]});
  });
  return last_at_each_tick(std::move(out));
}

}  // namespace tvcmelody
