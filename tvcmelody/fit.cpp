#include "fit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <stdexcept>

#include "listing.h"
#include "listing_size.h"
#include "tvc_model.h"

namespace tvcmelody {

namespace {

constexpr int kMaxNoteI = kMaxDurationTicks / 5;
constexpr int kMaxGapI = kMaxGapTicks / 5;
// How late a note of a fast run may start and still stand on its place: with the half
// unit of rounding every note has, it stays within a unit of the source.
constexpr double kRunLateness = 0.4;

// The first pair lasts I units on the TVC, every later one I + 1: the file's note
// lasts 5 I ticks for the first, 5 I + 4 for the others.
std::uint8_t ticks_for(int i, int max_ticks, bool first_pair = false) {
  return static_cast<std::uint8_t>(std::min(5 * i + (first_pair ? 0 : 4), max_ticks));
}

std::string seconds_text(double s) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3g s", s);
  return text;
}

// tvc::pair_units and tvc::pair_start_delay of every I, looked up: they are asked for
// every I of every pair.
class PairUnits {
 public:
  PairUnits() {
    for (int first = 0; first < 2; ++first)
      for (int last = 0; last < 2; ++last)
        for (int i = 0; i <= kMaxNoteI; ++i) units_[first][last][i] = tvc::pair_units(i, {first == 1, last == 1});
    for (int i = 0; i <= kMaxNoteI; ++i) delays_[static_cast<std::size_t>(i)] = tvc::pair_start_delay(i);
  }
  int of(int i, bool first, bool last) const {
    return units_[first ? 1 : 0][last ? 1 : 0][static_cast<std::size_t>(i)];
  }
  // A pair after the first and before the last.
  int of(int i) const { return of(i, false, false); }
  double delay_after(int i) const { return delays_[static_cast<std::size_t>(i)]; }

 private:
  std::array<std::array<std::array<int, kMaxNoteI + 1>, 2>, 2> units_{};
  std::array<double, kMaxNoteI + 1> delays_{};
};

// Made before main from tvc_model's constants: read without a guard on every pair.
const PairUnits kPairUnits;

// After the first: what any pair takes at the least (tvc::pair_units of I = 0).
int shortest_pair() { return kPairUnits.of(0); }
// A rest pair after a note: the note's pair and the rest's own at their shortest, the
// rest's sound begun late after a short note (tvc::pair_start_delay).
double shortest_note_and_rest() { return 2 * shortest_pair() + kPairUnits.delay_after(0); }

// The running total of the pairs' units, and the choice of each pair's I against it.
// Times are where a pair's sound begins: its whole units from the start, and the delay
// after a pair of I = 0 or 1 (tvc::pair_start_delay).
class PairClock {
 public:
  explicit PairClock(double first_lead) : first_lead_(first_lead) {}
  int units() const { return units_; }
  // Where the next pair's sound begins.
  double now() const { return units_ + delay_ + (before_first() ? 0.0 : first_lead_); }
  // The next pair is the first the player plays: it starts between two interrupts.
  bool before_first() const { return pairs_ == 0; }
  // The I from 0 to max_i after which the next pair begins nearest to target; the
  // smaller among equals. DURATION 0 and 1 take the same shortest time, but DURATION 0
  // silences the pair's loudest part at once: it is kept for what is shorter than that
  // time by more than the half unit any rounding loses.
  // after(i) never falls as i grows, so the nearest lies beside the first I that
  // reaches the target: a search, not a walk through every I of every pair.
  int nearest(double target, int max_i, bool last) const {
    int low = 0, high = max_i + 1;  // the first I with after(I) >= target lies in [low, high]
    while (low < high) {
      const int mid = (low + high) / 2;
      if (after(mid, last) < target) low = mid + 1;
      else high = mid;
    }
    int best = low;
    if (low > 0) {
      int below = low - 1;
      while (below > 0 && after(below - 1, last) == after(below, last)) --below;  // the smaller among equals
      if (low > max_i || !(error_after(low, last, target) < error_after(below, last, target) - 1e-9)) best = below;
    }
    const bool same_as_one = max_i >= 1 && units_of(1, last) == units_of(0, last);
    if (best == 0 && same_as_one && target - now() >= units_of(0, last) - 0.5) best = 1;
    return best;
  }
  double error_after(int i, bool last, double target) const { return std::abs(after(i, last) - target); }
  // Where the next pair's sound begins after a pair of I.
  double after(int i, bool last) const {
    return units_ + units_of(i, last) + kPairUnits.delay_after(i) + first_lead_;
  }
  void play(int i, bool last) {
    units_ += units_of(i, last);
    delay_ = kPairUnits.delay_after(i);
    ++pairs_;
  }

 private:
  int units_of(int i, bool last) const { return kPairUnits.of(i, before_first(), last); }

  double first_lead_;
  int units_ = 0;
  double delay_ = 0;
  long long pairs_ = 0;
};

// Pieces of at most max_units each that fill remaining units; one when it about fits.
int pieces_for(double remaining, int max_units) {
  return std::max(1, static_cast<int>(std::ceil((remaining - 0.5) / max_units)));
}

class Fitter {
 public:
  Fitter(Fit& fit, std::vector<Change>& changes, double first_lead)
      : fit_(fit), changes_(changes), clock_(first_lead) {}

  double now() const { return clock_.now(); }

  // following: where the note after the next one begins, when the next one follows this
  // one without a rest.
  void note(const Tone& tone, double start_units, double end_units, bool last_tone,
            double following = std::numeric_limits<double>::infinity()) {
    const double remaining = end_units - clock_.now();
    const int pieces = pieces_for(remaining, kPairUnits.of(kMaxNoteI));
    const double begin = clock_.now();
    for (int p = 1; p <= pieces; ++p) {
      const bool last = last_tone && p == pieces;
      const bool first = clock_.before_first();
      const double target = begin + remaining * p / pieces;
      int i = clock_.nearest(target, kMaxNoteI, last);
      if (p == pieces && i > 0 && worst_error(i - 1, target, following) < worst_error(i, target, following)) --i;
      clock_.play(i, last);
      fit_.groups.push_back({static_cast<std::uint8_t>(tone.key), ticks_for(i, kMaxDurationTicks, first), 0});
      fit_.group_ticks.push_back(tone.start);
      if (i == 0) report_zero(tone, start_units, end_units);
    }
    if (pieces > 1) report_split(tone, start_units, end_units, pieces);
  }

  // next_tick: where the note after the rest begins in the source.
  void rest(std::uint64_t next_tick, double end_units) {
    const double remaining = end_units - clock_.now();
    const double error_if_left_out = std::abs(remaining);
    if (remaining <= kPairUnits.of(kMaxGapI) + 0.5) {
      const int j = clock_.nearest(end_units, kMaxGapI, false);
      if (error_if_left_out <= clock_.error_after(j, false, end_units)) {
        ++fit_.short_rests_joined;
        return;
      }
      clock_.play(j, false);
      fit_.groups.back().gap = ticks_for(j, kMaxGapTicks);
      ++fit_.gap_rests;
      return;
    }
    const int pieces = pieces_for(remaining, kPairUnits.of(kMaxNoteI));
    const double begin = clock_.now();
    for (int p = 1; p <= pieces; ++p) {
      const int i = clock_.nearest(begin + remaining * p / pieces, kMaxNoteI, false);
      clock_.play(i, false);
      fit_.groups.push_back({kRestNote, ticks_for(i, kMaxDurationTicks), 0});
      fit_.group_ticks.push_back(next_tick);
      ++fit_.rest_groups;
    }
  }

  // A rest too short for a pair of its own after the note: the note sounds through it.
  void hold_through_rest(const Tone& tone, double rest_units) {
    ++fit_.short_rests_joined;
    if (rest_units < 1) return;  // below a unit, rounding loses as much anyway
    changes_.push_back({tone.end, ChangeKind::rest, "the rest of " + seconds_text(rest_units * tvc::kUnitSeconds) + " after " +
                                      note_name(tone.source) + " left out, the note held through it: the TVC's " +
                                      "shortest rest after a note is " +
                                      seconds_text(shortest_pair() * tvc::kUnitSeconds)});
  }

  int units() const { return clock_.units(); }

 private:
  // A pair of I ending at target, before a note whose following one begins at following:
  // the larger of its own error and the lateness the next note's shortest pair forces
  // on the following one. Ending a little early spares a fast run the note after
  // it.
  double worst_error(int i, double target, double following) const {
    const double next = clock_.after(i, false);
    const double soonest = next + shortest_pair() + (i <= 1 ? 0.0 : kPairUnits.delay_after(0));
    return std::max(std::abs(next - target), std::max(0.0, soonest - following));
  }

  void report_zero(const Tone& tone, double start_units, double end_units) {
    ++fit_.zero_durations;
    changes_.push_back({tone.start, ChangeKind::zero, note_name(tone.source) + " of " +
                                        seconds_text((end_units - start_units) * tvc::kUnitSeconds) +
                                        " rounded to DURATION 0: the TVC's shortest note is " +
                                        seconds_text(tvc::pair_units(0) * tvc::kUnitSeconds)});
  }
  void report_split(const Tone& tone, double start_units, double end_units, int pieces) {
    ++fit_.notes_split;
    fit_.pieces_added += pieces - 1;
    changes_.push_back({tone.start, ChangeKind::split, note_name(tone.source) + " of " +
                                        seconds_text((end_units - start_units) * tvc::kUnitSeconds) + " split into " +
                                        std::to_string(pieces) + " repeated notes: the TVC's longest note is " +
                                        seconds_text(tvc::pair_units(kMaxNoteI) * tvc::kUnitSeconds)});
  }

  Fit& fit_;
  std::vector<Change>& changes_;
  PairClock clock_;
};

// A run of notes faster than the TVC plays them (each pair takes 2 units at the least)
// keeps those that can start on their places, at most kRunLateness late; of two notes
// that cannot both, the one on the stronger beat, the longer on equal beats, or else
// the earlier. A note
// left out is played by the note before it, which sounds on through its time, so the
// notes after it keep their places and the song never falls behind.
std::vector<Tone> playable_tones(const std::vector<Tone>& tones, const std::function<double(std::uint64_t)>& units_at,
                                 const std::function<int(std::uint64_t)>& strength, Fit& fit,
                                 std::vector<Change>& changes) {
  struct Kept {
    Tone tone;
    double start;  // the earliest it can begin on the TVC, in units
    bool late;     // after a pair of I = 0 or 1, so that its own short pair takes 2 units flat
  };
  std::vector<Kept> kept;
  // Where a note can begin after the kept one before it: a pair shorter than 3 units is
  // one of I = 0 or 1, and after it the next begins tvc::pair_start_delay late, unless
  // that pair itself began late.
  auto earliest = [&](std::size_t before, double onset) -> Kept {
    if (before == 0) return {{}, onset, false};
    const Kept& b = kept[before - 1];
    if (onset - b.start >= shortest_pair() + 1) return {{}, onset, false};
    return {{}, std::max(onset, b.start + shortest_pair() + (b.late ? 0.0 : kPairUnits.delay_after(0))), true};
  };
  auto outranks = [&](const Tone& a, const Tone& b) {
    const int sa = strength(a.start), sb = strength(b.start);
    return sa != sb ? sa > sb : a.end - a.start > b.end - b.start;
  };
  auto leave_out = [&](const Tone& tone, Tone& heard_through) {
    heard_through.end = std::max(heard_through.end, tone.end);
    ++fit.run_notes_dropped;
    changes.push_back({tone.start, ChangeKind::run, note_name(tone.source) + " in a run faster than the TVC plays: left out"});
  };
  for (const Tone& tone : tones) {
    const double onset = units_at(tone.start);
    Kept here = earliest(kept.size(), onset);
    if (here.start <= onset + kRunLateness) {
      here.tone = tone;
      kept.push_back(here);
      continue;
    }
    // The note before goes instead when this one is stronger and can start without it.
    Kept instead = earliest(kept.size() - 1, onset);
    if (kept.size() >= 2 && outranks(tone, kept.back().tone) && instead.start <= onset + kRunLateness) {
      const Tone previous = kept.back().tone;
      kept.pop_back();
      leave_out(previous, kept.back().tone);
      instead.tone = tone;
      kept.push_back(instead);
    } else {
      leave_out(tone, kept.back().tone);
    }
  }
  std::vector<Tone> out;
  out.reserve(kept.size());
  for (const Kept& k : kept) out.push_back(k.tone);
  return out;
}

Fit fit_tones(const std::vector<Tone>& all_tones, const TempoMap& tempo,
              const std::function<int(std::uint64_t)>& strength, double speed_percent, double first_lead,
              std::vector<Change>& changes) {
  Fit fit;
  fit.first_sound_lead = first_lead;
  if (all_tones.empty()) return fit;
  const double scale = 100.0 / speed_percent;
  const double origin = tempo.seconds(all_tones.front().start);
  const std::function<double(std::uint64_t)> units_at = [&](std::uint64_t tick) {
    return (tempo.seconds(tick) - origin) * scale / tvc::kUnitSeconds;
  };
  fit.leading_seconds = origin * scale;
  std::uint64_t last_end = 0;
  for (const Tone& t : all_tones) last_end = std::max(last_end, t.end);
  const double total_units = units_at(last_end);
  if (total_units > kMaxGroups * static_cast<double>(tvc::pair_units(kMaxNoteI)))
    throw std::runtime_error(
        "the melody lasts " + std::to_string(static_cast<long long>(total_units * tvc::kUnitSeconds / 3600)) +
        " hours on the TVC: more than midi2tvc's " + std::to_string(kMaxGroups) +
        " note groups can hold; take a part of it with --bars");

  const std::vector<Tone> tones = playable_tones(all_tones, units_at, strength, fit, changes);
  Fitter fitter(fit, changes, first_lead);
  for (std::size_t k = 0; k < tones.size(); ++k) {
    const Tone& t = tones[k];
    const double start = units_at(t.start), end = units_at(t.end);
    if (k + 1 == tones.size()) {
      fitter.note(t, start, end, true);
      break;
    }
    const double next = units_at(tones[k + 1].start);
    const double following =
        k + 2 < tones.size() ? units_at(tones[k + 2].start) : std::numeric_limits<double>::infinity();
    if (t.end >= tones[k + 1].start) {
      fitter.note(t, start, next, false, following);
    } else if (next - end < shortest_pair() || next - fitter.now() < shortest_note_and_rest()) {
      // A rest the note and the rest cannot both take their shortest pair in: the note
      // sounds on to the next one, which keeps its place.
      fitter.hold_through_rest(t, next - end);
      fitter.note(t, start, next, false, following);
    } else {
      // The note gives the rest the time of its shortest pair, so the next one keeps its place.
      fitter.note(t, start, std::min(end, next - shortest_pair() - kPairUnits.delay_after(0)), false);
      fitter.rest(tones[k + 1].start, next);
    }
  }
  fit.source_seconds = units_at(all_tones.back().end) * tvc::kUnitSeconds;
  fit.tvc_units = fitter.units();
  return fit;
}

// The first SOUND's lead depends on the program's lines, which the fit decides: a fit
// with the middle lead tells them near enough (52 us a line) for the one that counts.
Fit fit_for_its_program(const std::vector<Tone>& tones, const TempoMap& tempo,
                        const std::function<int(std::uint64_t)>& strength, double speed_percent,
                        std::vector<Change>& changes) {
  std::vector<Change> first_changes;
  const Fit first = fit_tones(tones, tempo, strength, speed_percent, tvc::kMiddleLead, first_changes);
  if (first.groups.empty()) {
    changes.insert(changes.end(), first_changes.begin(), first_changes.end());
    return first;
  }
  const ListingSize size = estimate_listing(first.groups);
  const double lead = tvc::first_sound_lead(tvc::kPlayerLines.size() + static_cast<std::size_t>(size.data_lines));
  return fit_tones(tones, tempo, strength, speed_percent, lead, changes);
}

}  // namespace

Fit fit_time(const std::vector<Tone>& tones, const TempoMap& tempo, const Metre& metre, double speed_percent,
             std::vector<Change>& changes) {
  return fit_for_its_program(tones, tempo, [&](std::uint64_t tick) { return metre.strength(tick); }, speed_percent,
                             changes);
}

Fit fit_time(const std::vector<Tone>& tones, const TempoMap& tempo, double speed_percent,
             std::vector<Change>& changes) {
  return fit_for_its_program(tones, tempo, [](std::uint64_t) { return 0; }, speed_percent, changes);
}

std::uint32_t file_tempo(const Fit& fit) {
  if (fit.groups.size() < 2) return kTempo;
  // The pairs as midi2tvc lists them, and the ticks to the last group's note-on.
  std::vector<int> durations;
  std::uint64_t ticks_to_last = 0;
  for (std::size_t k = 0; k < fit.groups.size(); ++k) {
    const tvc::midi::MelodyNote& g = fit.groups[k];
    if (k + 1 == fit.groups.size()) break;
    durations.push_back(g.duration / 5);
    if (g.gap != 0) durations.push_back(g.gap / 5);
    ticks_to_last += g.duration + g.gap;
  }
  durations.push_back(fit.groups.back().duration / 5);
  const double tvc_seconds = tvc::pair_starts(durations, fit.first_sound_lead).back() * tvc::kUnitSeconds;
  const auto ideal = static_cast<std::uint32_t>(
      std::clamp(std::llround(tvc_seconds * 1e6 * kDivision / static_cast<double>(ticks_to_last)), 1LL, 0xFFFFFFLL));
  // midi2tvc looks for the first 0x90 byte: the tempo's three may hold none.
  const auto holds_note_on = [](std::uint32_t t) {
    return (t & 0xFF) == 0x90 || (t >> 8 & 0xFF) == 0x90 || (t >> 16 & 0xFF) == 0x90;
  };
  std::uint32_t tempo = ideal;
  for (std::uint32_t step = 1; holds_note_on(tempo); ++step) tempo = ideal + (step % 2 ? step / 2 + 1 : -(step / 2));
  return tempo;
}

tvc::midi::Bytes melody_bytes(const Fit& fit) {
  return tvc::midi::melody_file(fit.groups, kDivision, file_tempo(fit));
}

}  // namespace tvcmelody
