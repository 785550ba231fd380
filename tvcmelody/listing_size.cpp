#include "listing_size.h"

#include <string>

#include "listing.h"
#include "tvc_model.h"

namespace tvcmelody {

namespace {

// midi2tvc's layout: twenty note groups to a data line, and a line ended early once
// it passes this many characters, so that TVC BASIC's 250 still hold the next group.
constexpr int kGroupsPerLine = 20;
constexpr std::size_t kLineRoom = 233;
constexpr int kLineStep = 10;
// A tokenised line: its length byte, two bytes of line number and an end byte; DATA
// is one token byte.
constexpr std::size_t kLineOverhead = 4;

int pitch_code(int note) {
  return note >= tvc::kLowestNote && note <= tvc::kHighestNote ? tvc::pitch_for_note(note) : tvc::kRestPitch;
}

class LineCounter {
 public:
  explicit LineCounter(ListingSize& size) : size_(size) {}
  void begin_line() {
    line_ = std::to_string(tvc::kFirstDataLine + kLineStep * size_.data_lines) + " data ";
    ++size_.data_lines;
    groups_ = 0;
  }
  void group(const tvc::midi::MelodyNote& g) {
    if (line_.empty()) begin_line();
    line_ += std::to_string(pitch_code(g.note)) + "," + std::to_string(g.duration / 5);
    if (g.gap != 0) line_ += ",4095," + std::to_string(g.gap / 5);
    if (++groups_ < kGroupsPerLine && line_.size() <= kLineRoom)
      line_ += ",";
    else
      end_line();
  }
  void end_pair() {
    if (line_.empty()) begin_line();
    line_ += "-1,-1";
    size_.last_line_number = tvc::kFirstDataLine + kLineStep * (size_.data_lines - 1);
    end_line();
  }
  void player_lines() {
    for (std::string_view l : tvc::kPlayerLines) count(l, 0);
  }

 private:
  void end_line() {
    count(line_, std::string("data").size() - 1);
    line_.clear();
  }
  void count(std::string_view text, std::size_t saved_by_tokens) {
    size_.characters += text.size() + 2;
    const std::size_t number = text.find(' ');
    size_.basic_bytes += text.size() - number - 1 - saved_by_tokens + kLineOverhead;
  }

  ListingSize& size_;
  std::string line_;
  int groups_ = 0;
};

}  // namespace

ListingSize estimate_listing(const std::vector<tvc::midi::MelodyNote>& groups) {
  ListingSize size;
  size.groups = static_cast<int>(groups.size());
  LineCounter lines(size);
  lines.player_lines();
  for (const tvc::midi::MelodyNote& g : groups) lines.group(g);
  lines.end_pair();
  return size;
}

}  // namespace tvcmelody
