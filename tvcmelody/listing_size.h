// How big the listing of a melody will be: midi2tvc's data lines and the program that
// tvccas tokenises from them, counted ahead.
#pragma once

#include <cstddef>
#include <vector>

#include "midi_write.h"

namespace tvcmelody {

struct ListingSize {
  int groups = 0;         // the melody's note groups
  int groups_listed = 0;  // what midi2tvc lists of them: at most its first kMaxGroups
  int data_lines = 0;
  int last_line_number = 0;     // of the line that holds the end pair
  std::size_t characters = 0;   // of the whole file, CR LF included
  std::size_t basic_bytes = 0;  // of the tokenised program in the TVC's memory

  bool past_last_line() const;
  bool past_memory() const;
  bool fits() const { return !past_last_line() && !past_memory(); }
};

// The listing midi2tvc writes for the groups, measured: its text by the shared layout,
// its program bytes by the shared tokeniser that tvccas uses.
ListingSize estimate_listing(const std::vector<tvc::midi::MelodyNote>& groups);

// The most groups from the first on whose listing fits the TVC: every one when all fit.
std::size_t groups_that_fit(const std::vector<tvc::midi::MelodyNote>& groups);

}  // namespace tvcmelody
