// How big the listing of a melody will be: midi2tvc's data lines, counted ahead.
#pragma once

#include <cstddef>
#include <vector>

#include "midi_write.h"

namespace tvcmelody {

struct ListingSize {
  int groups = 0;
  int data_lines = 0;
  int last_line_number = 0;     // of the line that holds the end pair
  std::size_t characters = 0;   // of the whole file, CR LF included
  std::size_t basic_bytes = 0;  // an estimate of the program in the TVC's memory
};

// About what a TVC 64k leaves for a BASIC program (an estimate, not measured).
inline constexpr std::size_t kBasicMemoryBytes = 30000;

ListingSize estimate_listing(const std::vector<tvc::midi::MelodyNote>& groups);

}  // namespace tvcmelody
