#include "fit.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>

#include "tvc_model.h"

namespace tvcmelody {

namespace {

constexpr int kMaxNoteI = kMaxDurationTicks / 5;
constexpr int kMaxGapI = kMaxGapTicks / 5;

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

// The running total of the pairs' units, and the choice of each pair's I against it.
class PairClock {
 public:
  PairClock() {
    for (int first = 0; first < 2; ++first)
      for (int last = 0; last < 2; ++last)
        for (int i = 0; i <= kMaxNoteI; ++i) units_of_[first][last][i] = tvc::pair_units(i, {first == 1, last == 1});
  }
  int units() const { return units_; }
  // The next pair is the first the player plays: it starts between two interrupts.
  bool before_first() const { return pairs_ == 0; }
  // The I from 0 to max_i after which the total stands nearest to target; the smaller
  // among equals. DURATION 0 and 1 take the same shortest time, but DURATION 0 silences
  // the pair's loudest part at once: it is kept for what is shorter than that time by
  // more than the half unit any rounding loses.
  int nearest(double target, int max_i, bool last) const {
    int best = 0;
    double best_error = std::numeric_limits<double>::infinity();
    for (int i = 0; i <= max_i; ++i) {
      const double error = error_after(i, last, target);
      if (error < best_error - 1e-9) best = i, best_error = error;
    }
    const bool same_as_one = max_i >= 1 && units_of(1, last) == units_of(0, last);
    if (best == 0 && same_as_one && target - units_ >= units_of(0, last) - 0.5) best = 1;
    return best;
  }
  double error_after(int i, bool last, double target) const { return std::abs(units_ + units_of(i, last) - target); }
  void play(int i, bool last) {
    units_ += units_of(i, last);
    ++pairs_;
  }

 private:
  // tvc::pair_units of the next pair, looked up: it is asked for every I of every pair.
  int units_of(int i, bool last) const {
    return units_of_[before_first() ? 1 : 0][last ? 1 : 0][static_cast<std::size_t>(i)];
  }

  int units_ = 0;
  long long pairs_ = 0;
  std::array<std::array<std::array<int, kMaxNoteI + 1>, 2>, 2> units_of_{};
};

// Pieces of at most max_units each that fill remaining units; one when it about fits.
int pieces_for(double remaining, int max_units) {
  return std::max(1, static_cast<int>(std::ceil((remaining - 0.5) / max_units)));
}

class Fitter {
 public:
  Fitter(Fit& fit, std::vector<Change>& changes) : fit_(fit), changes_(changes) {}

  void note(const Tone& tone, double start_units, double end_units, bool last_tone) {
    const double remaining = end_units - clock_.units();
    const int pieces = pieces_for(remaining, tvc::pair_units(kMaxNoteI));
    const int begin = clock_.units();
    for (int p = 1; p <= pieces; ++p) {
      const bool last = last_tone && p == pieces;
      const bool first = clock_.before_first();
      const int i = clock_.nearest(begin + remaining * p / pieces, kMaxNoteI, last);
      clock_.play(i, last);
      fit_.groups.push_back({static_cast<std::uint8_t>(tone.key), ticks_for(i, kMaxDurationTicks, first), 0});
      fit_.group_ticks.push_back(tone.start);
      if (i == 0) report_zero(tone, start_units, end_units);
    }
    if (pieces > 1) report_split(tone, start_units, end_units, pieces);
  }

  // next_tick: where the note after the rest begins in the source.
  void rest(std::uint64_t next_tick, double end_units) {
    const double remaining = end_units - clock_.units();
    const double error_if_left_out = std::abs(remaining);
    if (remaining <= tvc::pair_units(kMaxGapI) + 0.5) {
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
    const int pieces = pieces_for(remaining, tvc::pair_units(kMaxNoteI));
    const int begin = clock_.units();
    for (int p = 1; p <= pieces; ++p) {
      const int i = clock_.nearest(begin + remaining * p / pieces, kMaxNoteI, false);
      clock_.play(i, false);
      fit_.groups.push_back({kRestNote, ticks_for(i, kMaxDurationTicks), 0});
      fit_.group_ticks.push_back(next_tick);
      ++fit_.rest_groups;
    }
  }

  int units() const { return clock_.units(); }

 private:
  void report_zero(const Tone& tone, double start_units, double end_units) {
    ++fit_.zero_durations;
    changes_.push_back({tone.start, note_name(tone.source) + " of " +
                                        seconds_text((end_units - start_units) * tvc::kUnitSeconds) +
                                        " rounded to DURATION 0: the TVC's shortest note is " +
                                        seconds_text(tvc::pair_units(0) * tvc::kUnitSeconds)});
  }
  void report_split(const Tone& tone, double start_units, double end_units, int pieces) {
    ++fit_.notes_split;
    fit_.pieces_added += pieces - 1;
    changes_.push_back({tone.start, note_name(tone.source) + " of " +
                                        seconds_text((end_units - start_units) * tvc::kUnitSeconds) + " split into " +
                                        std::to_string(pieces) + " repeated notes: the TVC's longest note is " +
                                        seconds_text(tvc::pair_units(kMaxNoteI) * tvc::kUnitSeconds)});
  }

  Fit& fit_;
  std::vector<Change>& changes_;
  PairClock clock_;
};

}  // namespace

Fit fit_time(const std::vector<Tone>& tones, const TempoMap& tempo, double speed_percent,
             std::vector<Change>& changes) {
  Fit fit;
  if (tones.empty()) return fit;
  const double scale = 100.0 / speed_percent;
  const double origin = tempo.seconds(tones.front().start);
  auto units_at = [&](std::uint64_t tick) { return (tempo.seconds(tick) - origin) * scale / tvc::kUnitSeconds; };
  fit.leading_seconds = origin * scale;
  std::uint64_t last_end = 0;
  for (const Tone& t : tones) last_end = std::max(last_end, t.end);
  const double total_units = units_at(last_end);
  if (total_units > kMaxGroups * static_cast<double>(tvc::pair_units(kMaxNoteI)))
    throw std::runtime_error(
        "the melody lasts " + std::to_string(static_cast<long long>(total_units * tvc::kUnitSeconds / 3600)) +
        " hours on the TVC: more than midi2tvc's " + std::to_string(kMaxGroups) +
        " note groups can hold; take a part of it with --bars");

  Fitter fitter(fit, changes);
  for (std::size_t k = 0; k < tones.size(); ++k) {
    const Tone& t = tones[k];
    const bool last = k + 1 == tones.size();
    fitter.note(t, units_at(t.start), units_at(t.end), last);
    if (!last && t.end < tones[k + 1].start) fitter.rest(tones[k + 1].start, units_at(tones[k + 1].start));
  }
  fit.source_seconds = units_at(tones.back().end) * tvc::kUnitSeconds;
  fit.tvc_units = fitter.units();
  return fit;
}

tvc::midi::Bytes melody_bytes(const Fit& fit) { return tvc::midi::melody_file(fit.groups, kDivision, kTempo); }

}  // namespace tvcmelody
