#include "timeline.h"

#include <algorithm>
#include <cmath>

#include "text.h"

namespace tvcmelody {

namespace {

constexpr std::uint32_t kDefaultTempo = 500000;  // 120 quarter notes per minute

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

template <typename Visit>
void each_ruling_meta(const Smf& smf, std::size_t track, Visit visit) {
  for (std::size_t t = 0; t < smf.tracks.size(); ++t) {
    if (smf.format == 2 && t != track) continue;
    for (const MetaEvent& m : smf.tracks[t].meta_events) visit(m);
  }
}

double beat_ticks(int division, const TimeSignature& s) { return division * 4.0 / s.denominator; }

}  // namespace

TempoMap::TempoMap(int division, std::vector<TempoChange> changes) : division_(division) {
  if (changes.empty() || changes.front().tick != 0) changes.insert(changes.begin(), {0, kDefaultTempo});
  changes_ = std::move(changes);
  double seconds = 0;
  for (std::size_t i = 0; i < changes_.size(); ++i) {
    if (i > 0)
      seconds += static_cast<double>(changes_[i].tick - changes_[i - 1].tick) *
                 changes_[i - 1].microseconds_per_quarter / 1e6 / division_;
    start_seconds_.push_back(seconds);
  }
}

double TempoMap::seconds(std::uint64_t tick) const {
  auto after = std::upper_bound(changes_.begin(), changes_.end(), tick,
                                [](std::uint64_t t, const TempoChange& c) { return t < c.tick; });
  const std::size_t i = static_cast<std::size_t>(after - changes_.begin()) - 1;
  return start_seconds_[i] +
         static_cast<double>(tick - changes_[i].tick) * changes_[i].microseconds_per_quarter / 1e6 / division_;
}

Metre::Metre(int division, std::vector<TimeSignature> signatures) : division_(division) {
  if (signatures.empty() || signatures.front().tick != 0) signatures.insert(signatures.begin(), {0, 4, 4});
  signatures_ = std::move(signatures);
  for (const TimeSignature& s : signatures_) {
    std::uint64_t first_bar = 0;
    if (!spans_.empty()) {
      const Span& prev = spans_.back();
      const double bar = beat_ticks(division_, prev.signature) * prev.signature.numerator;
      // A signature in the middle of a bar starts a new bar there.
      first_bar = prev.first_bar + static_cast<std::uint64_t>(std::ceil((s.tick - prev.signature.tick) / bar));
    }
    spans_.push_back({s, first_bar});
  }
}

std::string Metre::at(std::uint64_t tick) const {
  auto after = std::upper_bound(spans_.begin(), spans_.end(), tick,
                                [](std::uint64_t t, const Span& s) { return t < s.signature.tick; });
  const Span& span = *(after - 1);
  const double beat = beat_ticks(division_, span.signature);
  const double offset_beats = static_cast<double>(tick - span.signature.tick) / beat;
  const double bars = std::floor(offset_beats / span.signature.numerator + 1e-9);
  const double beat_in_bar = std::max(0.0, offset_beats - bars * span.signature.numerator);
  return "bar " + std::to_string(span.first_bar + static_cast<std::uint64_t>(bars) + 1) + " beat " +
         tvc::trimmed_number(beat_in_bar + 1);
}

std::vector<TempoChange> tempo_changes(const Smf& smf, std::size_t track) {
  std::vector<TempoChange> out;
  each_ruling_meta(smf, track, [&](const MetaEvent& m) {
    if (m.type == kMetaTempo)
      out.push_back({m.tick, static_cast<std::uint32_t>(m.data[0] << 16 | m.data[1] << 8 | m.data[2])});
  });
  return last_at_each_tick(std::move(out));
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
