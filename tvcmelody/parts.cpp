/*
 * Collects a song's notes into parts, one for each track and channel that plays, and narrows them
 * to those a selection allows. collect_parts runs each track's events through a NotePairing of its
 * own, which joins note-ons to note-offs and hands over the parts at the end. The selection
 * functions return pointers or references into the caller's vector of parts, so that vector must
 * stay alive and unchanged while they are used.
 */
#include "parts.h"

#include <algorithm>
#include <array>
#include <deque>
#include <map>
#include <optional>
#include <stdexcept>

#include "role.h"

namespace tvcmelody {

namespace {

// Pairs the note-ons and note-offs of one track: a note-off ends the earliest note of
// its channel and key that still sounds.
class NotePairing {
 public:
  void on(const ChannelEvent& e, std::size_t order) {
    Part& p = part(e.channel);
    // The note is stored at once with its end equal to its start, and its index is queued for the
    // note-off to find. An index survives the growth of notes, where a pointer would not.
    open_[slot(e)].push_back(p.notes.size());
    p.notes.push_back({e.tick, e.tick, e.data1, order});
  }
  void off(const ChannelEvent& e) {
    // A note-off for a note that does not sound changes nothing.
    const auto found = open_.find(slot(e));
    if (found == open_.end() || found->second.empty()) return;
    std::deque<std::size_t>& queue = found->second;
    // First struck, first ended: with one key struck at 0 and 100 and note-offs at 150 and 200,
    // the notes run 0 to 150 and 100 to 200.
    part(e.channel).notes[queue.front()].end = e.tick;
    queue.pop_front();
  }
  void program(const ChannelEvent& e) {
    // The channel's first program change counts and later ones are ignored. It is kept outside the
    // parts, so a channel that only sets a program does not become one.
    if (programs_[e.channel] < 0) programs_[e.channel] = e.data1;
  }
  // Call it once, after the track's last event: it moves the parts out.
  std::vector<Part> finish(std::size_t track, std::uint64_t end_tick) {
    for (auto& [at, queue] : open_) {
      // Dividing undoes slot: channel 9, key 60 is slot 1212, and 1212 / 128 is 9 again. The part
      // exists, since only on() adds a slot and it makes the part first.
      Part& p = *parts_[static_cast<std::size_t>(at / kKeys)];
      // The larger value keeps a note from ending before it starts if the track's end tick lies
      // earlier.
      for (std::size_t i : queue) p.notes[i].end = std::max(end_tick, p.notes[i].start);
      p.unended += static_cast<int>(queue.size());
    }
    std::vector<Part> out;
    for (std::size_t channel = 0; channel < parts_.size(); ++channel) {
      if (!parts_[channel]) continue;
      Part& p = *parts_[channel];
      p.track = track;
      p.program = programs_[channel];
      // The notes stand by start, then order, as they are: the track's events come in the
      // order of their ticks.
      out.push_back(std::move(p));
    }
    return out;
  }

 private:
  static constexpr int kKeys = 128;
  // The notes of a channel and key that sound, one queue each, found by one search.
  static int slot(const ChannelEvent& e) { return e.channel * kKeys + e.data1; }

  Part& part(int channel) {
    std::optional<Part>& p = parts_[static_cast<std::size_t>(channel)];
    if (!p) {
      p.emplace();
      p->channel = channel;
    }
    return *p;
  }
  std::array<std::optional<Part>, 16> parts_;  // by channel: those that play
  std::map<int, std::deque<std::size_t>> open_;  // by slot
  std::array<int, 16> programs_{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};

bool all_digits(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Changes ASCII letters only, whatever the locale; other bytes have to match exactly.
std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::size_t find_track(const Smf& smf, const std::string& wanted) {
  const std::size_t count = smf.tracks.size();
  // Text made of digits alone is taken as a number, never as a name.
  if (all_digits(wanted)) {
    // More than six digits become 0, which the next test refuses; this also keeps std::stoul from
    // overflowing.
    const std::size_t n = wanted.size() > 6 ? 0 : std::stoul(wanted);
    if (n < 1 || n > count)
      throw std::runtime_error("there is no track " + wanted + ": the file has tracks 1 to " + std::to_string(count));
    return n - 1;
  }
  // Exact names are tried on all tracks before case is ignored: with tracks "Lead" and "lead",
  // asking for "lead" finds the second.
  for (std::size_t t = 0; t < count; ++t)
    if (track_name(smf.tracks[t]) == wanted) return t;
  for (std::size_t t = 0; t < count; ++t)
    if (lower(track_name(smf.tracks[t])) == lower(wanted)) return t;
  throw std::runtime_error("there is no track named \"" + wanted + "\" (see tvcmelody --list)");
}

std::string where(const Selection& s) {
  std::string text;
  if (s.track) text += " on track " + *s.track;
  if (s.channel) text += " on channel " + std::to_string(*s.channel + 1);
  return text;
}

}  // namespace

std::vector<Part> collect_parts(const Smf& smf) {
  std::vector<Part> parts;
  for (std::size_t t = 0; t < smf.tracks.size(); ++t) {
    const Track& track = smf.tracks[t];
    // A fresh pairing for each track, so a note-off cannot end a note of another track.
    NotePairing pairing;
    for (std::size_t i = 0; i < track.channel_events.size(); ++i) {
      const ChannelEvent& e = track.channel_events[i];
      if (e.is_note_on())
        pairing.on(e, i);
      else if (e.is_note_off())
        pairing.off(e);
      else if (e.kind == 0xC0)
        pairing.program(e);
    }
    for (Part& p : pairing.finish(t, track.end_tick))
      if (!p.notes.empty()) parts.push_back(std::move(p));
  }
  return parts;
}

std::string track_name(const Track& track) {
  for (const MetaEvent& m : track.meta_events) {
    if (m.type != kMetaTrackName) continue;
    std::string name;
    for (std::uint8_t c : m.data) name.push_back(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?');
    return name;
  }
  return "";
}

// An empty range gives true without reading notes[first].
bool one_key(const std::vector<Note>& notes, std::size_t first, std::size_t last) {
  return std::all_of(notes.begin() + static_cast<std::ptrdiff_t>(first),
                     notes.begin() + static_cast<std::ptrdiff_t>(last),
                     [&](const Note& n) { return n.key == notes[first].key; });
}

int most_sounding(const std::vector<Note>& notes) {
  std::vector<std::pair<std::uint64_t, int>> edges;  // ends sort before starts at one tick
  for (const Note& n : notes) {
    // A note without length would put its end before its own start in the sorted edges, so it is
    // left out of the sweep.
    if (n.end == n.start) continue;
    edges.push_back({n.start, +1});
    edges.push_back({n.end, -1});
  }
  std::sort(edges.begin(), edges.end());
  // Starts at 1 if there are notes, so a part with only zero-length ones still gives 1. Notes
  // 0-10, 5-15 and 10-20 count 1, 2, 1, 2, 1, 0: at most 2, as the first ends before the third
  // starts.
  int now = 0, most = notes.empty() ? 0 : 1;
  for (const auto& [tick, step] : edges) most = std::max(most, now += step);
  return most;
}

std::vector<const Part*> select_parts(const Smf& smf, const std::vector<Part>& parts, const Selection& selection) {
  std::optional<std::size_t> track;
  if (selection.track) track = find_track(smf, *selection.track);
  std::vector<const Part*> allowed;
  for (const Part& p : parts) {
    if (track && p.track != *track) continue;
    if (selection.channel ? p.channel != *selection.channel : p.channel == kDrumChannel) continue;
    allowed.push_back(&p);
  }
  if (!allowed.empty()) return allowed;
  // Only picks the message: it tells a selection left empty by the drum rule from one that matches
  // no notes.
  const bool drums_only = !selection.channel && std::any_of(parts.begin(), parts.end(), [&](const Part& p) {
    return (!track || p.track == *track) && p.channel == kDrumChannel;
  });
  if (drums_only)
    throw std::runtime_error("there are no notes" + where(selection) +
                             " outside channel 10 (drums); --channel 10 takes the drums");
  throw std::runtime_error("there are no notes" + where(selection) + " (see tvcmelody --list)");
}

// Works out the roles anew at each call; melody_of stores them and calls choose_melody directly.
const Part& choose_part(const Smf& smf, const std::vector<Part>& parts, const Selection& selection) {
  return *choose_melody(smf, parts, part_roles(smf, parts), selection).part;
}

}  // namespace tvcmelody
