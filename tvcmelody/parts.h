// The notes of a file, one part per track and channel, and choosing the melody's part.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "smf.h"

namespace tvcmelody {

inline constexpr int kDrumChannel = 9;  // channel 10 as musicians count

struct Note {
  std::uint64_t start;  // ticks
  std::uint64_t end;
  int key;
  std::size_t order;  // of its note-on among the track's events
};

struct Part {
  std::size_t track;        // index into Smf::tracks
  int channel;              // 0 to 15
  int program;              // 0 to 127, -1 when no program change names it
  std::vector<Note> notes;  // by start, then order
  int unended = 0;          // notes still sounding at the end of the track, ended there
};

// Every track and channel that holds a note-on, in track then channel order.
std::vector<Part> collect_parts(const Smf& smf);

// The track's first name event, unprintable bytes shown as '?'; empty without one.
std::string track_name(const Track& track);

// The most notes sounding at one time.
int most_sounding(const std::vector<Note>& notes);

// Whether notes [first, last), struck together, are all one key: the same key written
// several times at once, as a pasted copy of a track leaves it, is one note, not a chord.
bool one_key(const std::vector<Note>& notes, std::size_t first, std::size_t last);

// What the command line asks for. A track is named by its number counted from 1 or by
// its name.
struct Selection {
  std::optional<std::string> track;
  std::optional<int> channel;  // 0 to 15
};

// The parts the selection allows, in file order: with no channel asked for, none on
// the drum channel (which --channel 10 takes). Throws std::runtime_error saying what
// was not found when none is left.
std::vector<const Part*> select_parts(const Smf& smf, const std::vector<Part>& parts, const Selection& selection);

// The part to take: among those the selection allows, the one that sounds most like a
// melody (see role.h). Throws as select_parts does.
const Part& choose_part(const Smf& smf, const std::vector<Part>& parts, const Selection& selection);

}  // namespace tvcmelody
