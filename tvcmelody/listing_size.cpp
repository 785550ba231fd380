#include "listing_size.h"

#include <algorithm>

#include "fit.h"
#include "listing.h"
#include "tokenise.h"

namespace tvcmelody {

namespace {

// The listing's size as groups are added, counted without writing it: a song's listing
// is measured on every fit and for every last group tried, and never written.
class SizeCounter {
 public:
  void add(const tvc::midi::MelodyNote& group) {
    ++groups_;
    const std::optional<tvc::DataLineSize> ended = lines_.add({group.note, group.duration, group.gap});
    if (ended) take(*ended);
  }

  ListingSize size() const {
    const tvc::DataLineSize last = lines_.last_line();
    ListingSize size;
    size.groups = size.groups_listed = groups_;
    size.data_lines = data_lines_ + 1;
    size.last_line_number = last.number;
    size.characters = characters_ + last.characters + kLineEnd;
    size.basic_bytes = records_ + tvc::data_record_bytes(last);
    return size;
  }

 private:
  static constexpr std::size_t kLineEnd = 2;  // CR LF

  void take(const tvc::DataLineSize& line) {
    ++data_lines_;
    characters_ += line.characters + kLineEnd;
    records_ += tvc::data_record_bytes(line);
  }

  tvc::DataLineCounter lines_;
  int groups_ = 0;
  int data_lines_ = 0;  // ended
  std::size_t characters_ = player_characters();
  std::size_t records_ = tvc::player_and_end_bytes();

  static std::size_t player_characters() {
    std::size_t sum = 0;
    for (std::string_view line : tvc::kPlayerLines) sum += line.size() + kLineEnd;
    return sum;
  }
};

std::size_t listed_count(const std::vector<tvc::midi::MelodyNote>& groups) {
  return std::min(groups.size(), static_cast<std::size_t>(kMaxGroups));
}

}  // namespace

bool ListingSize::past_last_line() const { return last_line_number > tvc::kMaxLineNumber; }
bool ListingSize::past_memory() const { return basic_bytes > tvc::kMaxProgramBytes; }

ListingSize estimate_listing(const std::vector<tvc::midi::MelodyNote>& groups) {
  SizeCounter counter;
  for (std::size_t k = 0; k < listed_count(groups); ++k) counter.add(groups[k]);
  ListingSize size = counter.size();
  size.groups = static_cast<int>(groups.size());
  return size;
}

std::size_t groups_that_fit(const std::vector<tvc::midi::MelodyNote>& groups) {
  // A listing grows with every group: the first group that makes it too big ends it.
  SizeCounter counter;
  for (std::size_t k = 0; k < listed_count(groups); ++k) {
    counter.add(groups[k]);
    if (!counter.size().fits()) return k;
  }
  return listed_count(groups);
}

}  // namespace tvcmelody
