/*
 * Turns a bar range given as text into bars, cuts a part down to them, and finds the last bar up
 * to which a melody fits. Bars are counted from 1 with both ends taken, but ticks are compared as
 * half-open ranges, so a section ends where the bar after its last begins.
 */
#include "section.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "listing_size.h"

namespace tvcmelody {

namespace {

std::optional<std::uint64_t> bar_number(std::string_view text) {
  std::uint64_t v = 0;
  const char* end = text.data() + text.size();
  // For an unsigned number from_chars takes no sign or leading blank and reports overflow; stop !=
  // end refuses trailing text such as "4x".
  const auto [stop, problem] = std::from_chars(text.data(), end, v);
  if (text.empty() || problem != std::errc() || stop != end || v == 0) return std::nullopt;
  return v;
}

std::string bars_text(const BarRange& bars) { return std::to_string(bars.first) + "-" + std::to_string(bars.last); }

}  // namespace

std::optional<BarRange> parse_bar_range(const std::string& text) {
  const std::size_t dash = text.find('-');
  if (dash == std::string::npos) return std::nullopt;
  // Splits at the first dash, so "5-8-9" leaves "8-9" as the second number, which is refused.
  const std::optional<std::uint64_t> first = bar_number(std::string_view(text).substr(0, dash));
  const std::optional<std::uint64_t> last = bar_number(std::string_view(text).substr(dash + 1));
  if (!first || !last || *first > *last) return std::nullopt;
  return BarRange{*first, *last};
}

std::uint64_t song_bars(const Smf& smf, const Metre& metre) {
  std::uint64_t end = 0;
  for (const Track& t : smf.tracks) end = std::max(end, t.end_tick);
  // With 1920 ticks to a bar, an end at 3840 looks up tick 3839 and gives bar 2, not 3.
  return metre.bar_at(end > 0 ? end - 1 : 0);
}

Section section_of(const Part& part, const BarRange& bars, std::uint64_t song_bars, const Metre& metre) {
  if (bars.first > song_bars)
    throw std::runtime_error("--bars " + bars_text(bars) + ": the song has " + std::to_string(song_bars) +
                             (song_bars == 1 ? " bar" : " bars"));
  Section s{part, {bars.first, std::min(bars.last, song_bars)}, bars.last > song_bars};
  const std::uint64_t start = metre.bar_start(s.bars.first);
  const std::uint64_t end = metre.bar_start(s.bars.last + 1);
  s.part.notes.clear();
  s.part.unended = 0;
  for (const Note& n : part.notes) {
    // A note begun before the section is dropped even when it still sounds in it.
    if (n.start < start || n.start >= end) continue;
    s.part.notes.push_back(n);
    s.part.notes.back().end = std::min(n.end, end);
  }
  if (s.part.notes.empty())
    throw std::runtime_error("the melody plays no note in bars " + std::to_string(s.bars.first) + " to " +
                             std::to_string(s.bars.last));
  return s;
}

std::optional<std::uint64_t> last_bar_that_fits(const Fit& fit, const Metre& metre, std::uint64_t first_bar) {
  const std::size_t fitting = groups_that_fit(fit.groups);
  if (fitting == fit.groups.size()) return std::nullopt;
  return std::max(metre.bar_at(fit.group_ticks[fitting]), first_bar) - 1;
}

}  // namespace tvcmelody
