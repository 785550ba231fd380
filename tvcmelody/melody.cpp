#include "melody.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "tvc_model.h"

namespace tvcmelody {

namespace {

std::string quarters_text(std::uint64_t ticks, int division) {
  return tvc::trimmed_number(static_cast<double>(ticks) / division);
}

// Index of the note that stays among notes[first, last), which are sorted by onset.
std::size_t chord_winner(const std::vector<Note>& notes, std::size_t first, std::size_t last, ChordRule rule) {
  std::size_t best = first;
  for (std::size_t i = first + 1; i < last; ++i) {
    if (rule == ChordRule::high && notes[i].key > notes[best].key) best = i;
    if (rule == ChordRule::low && notes[i].key < notes[best].key) best = i;
  }
  return best;
}

void report_chord(const std::vector<Note>& notes, std::size_t first, std::size_t last, std::size_t winner,
                  std::vector<Change>& changes) {
  std::string all, dropped;
  for (std::size_t i = first; i < last; ++i) {
    all += (i == first ? "" : " ") + note_name(notes[i].key);
    if (i != winner) dropped += (dropped.empty() ? "" : " ") + note_name(notes[i].key);
  }
  if (one_key(notes, first, last))
    changes.push_back({notes[first].start, ChangeKind::chord,
                       note_name(notes[first].key) + " written " +
                           (last - first == 2 ? std::string("twice") : std::to_string(last - first) + " times") +
                           " at once: played once"});
  else
    changes.push_back({notes[first].start, ChangeKind::chord,
                       "chord " + all + ": kept " + note_name(notes[winner].key) + ", dropped " + dropped});
}

bool in_range(int key) { return key >= tvc::kLowestNote && key <= tvc::kHighestNote; }

int count_in_range(const std::vector<Tone>& tones, int shift) {
  return static_cast<int>(
      std::count_if(tones.begin(), tones.end(), [&](const Tone& t) { return in_range(t.key + shift); }));
}

std::string octaves_text(int octaves) {
  const int n = std::abs(octaves);
  return std::string(octaves > 0 ? "up " : "down ") + (n == 1 ? "an octave" : std::to_string(n) + " octaves");
}

constexpr int kKeys = 128;

// Of each key, the note that may hold others and sounds the longest: the latest end and
// where that note began; end -1 when the key has none.
struct Holder {
  std::int64_t end = -1;
  std::uint64_t start = 0;
};

// The key of the note that holds n, of those ranking above it by the rule (higher for
// the high rule, lower for the low one) and sounding until least_end: the one begun
// first. -1 when none holds it.
int holding_key(const std::array<Holder, kKeys>& holders, const Note& n, std::int64_t least_end, ChordRule rule) {
  int found = -1;
  const int from = rule == ChordRule::high ? n.key + 1 : 0, to = rule == ChordRule::high ? kKeys : n.key;
  for (int k = std::max(from, 0); k < std::min(to, kKeys); ++k) {
    const Holder& h = holders[static_cast<std::size_t>(k)];
    if (h.end >= least_end && (found < 0 || h.start < holders[static_cast<std::size_t>(found)].start)) found = k;
  }
  return found;
}

// A piano's one part holds both hands: under a melody note held by the right hand, the
// left hand's notes come and go. With the high rule such a note, begun after the held
// note (later than a chord's notes can) and over before it (within a 128th), is
// accompaniment and is left out, instead
// of cutting the melody note; the low rule keeps a held bass note likewise. A lower note
// that outlasts the higher one (a melody stepping down legato, notes left ringing) is
// not under it and stays, and a note held for more than two bars of 4/4 (most often one
// whose note-off was lost) holds nothing under it.
//
// A note that began long enough before n may hold it as long as it sounds, so only the
// latest end of each key's such notes counts: a note and a key at a time, the rule costs
// the same for a tune and for a million notes that all sound at once. Of several held
// notes the message names the one begun first.
std::vector<Note> without_notes_under_held_ones(const std::vector<Note>& notes, ChordRule rule, int division,
                                                std::vector<Change>& changes, int& left_out) {
  if (rule == ChordRule::first) return notes;
  const std::uint64_t window = static_cast<std::uint64_t>(division / 32);
  const std::uint64_t longest_chord = static_cast<std::uint64_t>(division / 8);
  const std::uint64_t longest_held = static_cast<std::uint64_t>(division) * 8;
  std::vector<Note> kept;
  std::array<Holder, kKeys> holders;
  std::size_t begun = 0;  // notes[0, begun) began long enough before the note at hand
  for (const Note& n : notes) {
    for (; begun < notes.size() && notes[begun].start + longest_chord < n.start; ++begun) {
      const Note& m = notes[begun];
      if (m.end - m.start > longest_held || m.key < 0 || m.key >= kKeys) continue;
      Holder& h = holders[static_cast<std::size_t>(m.key)];
      if (static_cast<std::int64_t>(m.end) > h.end) h = {static_cast<std::int64_t>(m.end), m.start};
    }
    // Sounding still when n begins, and over before n ends, or within the window after.
    const std::uint64_t least_end = std::max(n.start + 1, n.end > window ? n.end - window : 0);
    const int held = holding_key(holders, n, static_cast<std::int64_t>(least_end), rule);
    if (held < 0) {
      kept.push_back(n);
    } else {
      ++left_out;
      changes.push_back({n.start, ChangeKind::under, note_name(n.key) + " under the held " + note_name(held) + ": left out"});
    }
  }
  return kept;
}

}  // namespace

Voice one_voice(const std::vector<Note>& all_notes, ChordRule rule, int division, const TempoMap& tempo,
                std::vector<Change>& changes) {
  const std::uint64_t window = static_cast<std::uint64_t>(division / 32);
  // A roll or a strum is over well within a 32nd note; onsets a 128th apart for longer
  // are a run, however long, not one chord.
  const std::uint64_t longest_chord = static_cast<std::uint64_t>(division / 8);
  Voice voice;
  const std::vector<Note> notes =
      without_notes_under_held_ones(all_notes, rule, division, changes, voice.chord_notes_dropped);
  for (std::size_t first = 0; first < notes.size();) {
    std::size_t last = first + 1;
    while (last < notes.size() && notes[last].start - notes[last - 1].start <= window &&
           notes[last].start - notes[first].start <= longest_chord)
      ++last;
    const std::size_t winner = chord_winner(notes, first, last, rule);
    if (last - first > 1) {
      report_chord(notes, first, last, winner, changes);
      int& dropped = one_key(notes, first, last) ? voice.copies_dropped : voice.chord_notes_dropped;
      dropped += static_cast<int>(last - first - 1);
    }
    voice.tones.push_back(
        {notes[first].start, std::max(notes[winner].end, notes[first].start), notes[winner].key, notes[winner].key});
    first = last;
  }
  for (std::size_t i = 0; i + 1 < voice.tones.size(); ++i) {
    Tone& t = voice.tones[i];
    const std::uint64_t next = voice.tones[i + 1].start;
    if (t.end <= next) continue;
    if (tempo.seconds(t.end) - tempo.seconds(next) >= tvc::kUnitSeconds) {
      changes.push_back({next, ChangeKind::cut,
                         note_name(t.key) + " cut where the next note begins: " + quarters_text(next - t.start, division) +
                             " of " + quarters_text(t.end - t.start, division) + " quarter notes kept"});
      ++voice.notes_cut;
    } else {
      ++voice.overlaps_trimmed;
    }
    t.end = next;
  }
  return voice;
}

std::string dropped_notes_text(const Voice& voice) {
  std::string text = std::to_string(voice.chord_notes_dropped) + " chord notes dropped";
  if (voice.copies_dropped > 0)
    text += ", " + std::to_string(voice.copies_dropped) + " notes written twice played once";
  return text;
}

int best_octave_shift(const std::vector<Tone>& tones) {
  int best = 0;
  for (int octaves = 1; octaves <= 10; ++octaves)
    for (int shift : {-12 * octaves, 12 * octaves})
      if (count_in_range(tones, shift) > count_in_range(tones, best)) best = shift;
  return best;
}

int fit_range(std::vector<Tone>& tones, int transpose, std::vector<Change>& changes) {
  int folded = 0;
  for (Tone& t : tones) {
    const int moved = t.key + transpose;
    int octaves = 0;
    while (moved + 12 * octaves < tvc::kLowestNote) ++octaves;
    while (moved + 12 * octaves > tvc::kHighestNote) --octaves;
    t.key = moved + 12 * octaves;
    if (octaves == 0) continue;
    ++folded;
    const std::string transposed = transpose == 0 ? "" : ", transposed to " + note_name(moved) + ",";
    changes.push_back({t.start, ChangeKind::fold, note_name(t.source) + transposed + " folded " + octaves_text(octaves) +
                                    " into the TVC's range: plays as " + note_name(t.key)});
  }
  return folded;
}

}  // namespace tvcmelody
