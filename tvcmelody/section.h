// A section of the song by its bars (--bars FROM-TO), and the bars of a melody that
// fit the TVC.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "fit.h"
#include "parts.h"
#include "smf.h"
#include "timeline.h"

namespace tvcmelody {

// Bars counted from 1, as --list and the change log count them; both ends taken.
struct BarRange {
  std::uint64_t first;
  std::uint64_t last;
};

// "FROM-TO" with 1 <= FROM <= TO; nothing for any other text.
std::optional<BarRange> parse_bar_range(const std::string& text);

// The bar in which the song ends: that of the last tick before its longest track's end.
std::uint64_t song_bars(const Smf& smf, const Metre& metre);

struct Section {
  Part part;       // its notes those that begin in the bars, each cut at the section's end
  BarRange bars;   // as asked, the last bar no later than the song's
  bool cut_short;  // the song ends before the bar asked for
};

// The bars of the part. Throws std::runtime_error when the song ends before the first
// bar asked for, or when the part plays no note in the bars.
Section section_of(const Part& part, const BarRange& bars, std::uint64_t song_bars, const Metre& metre);

// The last bar from first_bar on up to which the melody's listing fits the TVC: the
// bar before the one where the first group that does not fit begins. Nothing when every
// group fits; first_bar - 1 when not even that bar fits.
std::optional<std::uint64_t> last_bar_that_fits(const Fit& fit, const Metre& metre, std::uint64_t first_bar);

}  // namespace tvcmelody
