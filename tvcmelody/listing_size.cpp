#include "listing_size.h"

#include <string>
#include <string_view>

#include "listing.h"

namespace tvcmelody {

namespace {

// A tokenised line: its length byte, two bytes of line number and an end byte.
constexpr std::size_t kLineOverhead = 4;
// DATA is stored as one token byte.
constexpr std::size_t kSavedByDataToken = std::string_view("data").size() - 1;

}  // namespace

ListingSize estimate_listing(const std::vector<tvc::midi::MelodyNote>& groups) {
  std::vector<tvc::NoteGroup> listed;
  listed.reserve(groups.size());
  for (const tvc::midi::MelodyNote& g : groups) listed.push_back({g.note, g.duration, g.gap});
  const std::string text = tvc::listing_text(listed);

  ListingSize size;
  size.groups = static_cast<int>(groups.size());
  size.characters = text.size();
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find("\r\n", start);
    const std::string_view line = std::string_view(text).substr(start, end - start);
    start = end + 2;
    const std::size_t number_end = line.find(' ');
    const bool data = line.find(" data ") == number_end;
    if (data) {
      ++size.data_lines;
      size.last_line_number = std::stoi(std::string(line.substr(0, number_end)));
    }
    size.basic_bytes += line.size() - number_end - 1 - (data ? kSavedByDataToken : 0) + kLineOverhead;
  }
  return size;
}

}  // namespace tvcmelody
