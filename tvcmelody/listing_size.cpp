#include "listing_size.h"

#include <algorithm>

#include "fit.h"
#include "listing.h"
#include "tokenise.h"

namespace tvcmelody {

namespace {

// The lines of a listing that midi2tvc's layout wrote, taken as they stand: the reader
// would refuse line numbers past 9999, and those are to be counted too.
tvc::Listing lines_of(const std::string& text) {
  tvc::Listing listing;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find("\r\n", start);
    std::string line = text.substr(start, end - start);
    const int number = std::stoi(line);
    listing.lines.push_back({static_cast<int>(listing.lines.size()) + 1, number, std::move(line)});
    start = end + 2;
  }
  return listing;
}

}  // namespace

bool ListingSize::past_last_line() const { return last_line_number > tvc::kMaxLineNumber; }
bool ListingSize::past_memory() const { return basic_bytes > tvc::kMaxProgramBytes; }

ListingSize estimate_listing(const std::vector<tvc::midi::MelodyNote>& groups) {
  const std::size_t listed_count = std::min(groups.size(), static_cast<std::size_t>(kMaxGroups));
  std::vector<tvc::NoteGroup> listed;
  listed.reserve(listed_count);
  for (std::size_t k = 0; k < listed_count; ++k) listed.push_back({groups[k].note, groups[k].duration, groups[k].gap});
  const std::string text = tvc::listing_text(listed);
  const tvc::Listing listing = lines_of(text);

  ListingSize size;
  size.groups = static_cast<int>(groups.size());
  size.groups_listed = static_cast<int>(listed_count);
  size.characters = text.size();
  size.data_lines = static_cast<int>(listing.lines.size() - tvc::kPlayerLines.size());
  size.last_line_number = listing.lines.back().number;
  size.basic_bytes = tvc::tokenise_program(listing).size();
  return size;
}

std::size_t groups_that_fit(const std::vector<tvc::midi::MelodyNote>& groups) {
  const auto fits = [&](std::size_t count) {
    return estimate_listing(std::vector(groups.begin(), groups.begin() + static_cast<std::ptrdiff_t>(count))).fits();
  };
  const std::size_t all = std::min(groups.size(), static_cast<std::size_t>(kMaxGroups));
  if (fits(all)) return all;
  std::size_t good = 0, bad = all;  // a listing grows with every group: the first that does not fit is found by halves
  while (bad - good > 1) {
    const std::size_t middle = good + (bad - good) / 2;
    (fits(middle) ? good : bad) = middle;
  }
  return good;
}

}  // namespace tvcmelody
