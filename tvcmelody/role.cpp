#include "role.h"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <functional>
#include <optional>
#include <queue>

#include "role_names.h"

namespace tvcmelody {

namespace {

inline constexpr std::uint8_t kMetaText = 0x01;
inline constexpr std::uint8_t kMetaInstrumentName = 0x04;
inline constexpr std::uint8_t kMetaLyric = 0x05;

// The weights are set by hand from how melodies and their accompaniments are written,
// and checked on arrangements of the kinds users bring (pop songs with a melody, a
// bridge, a piano, a bass and drums; folk tunes through abc2midi with its chord and bass
// channels; game band arrangements in one track; piano pieces with a track for each
// hand; karaoke files), made with mido, and on abc2midi's example tunes. What the
// music says ranges over about -4 to 8.5 points; a name that says "melody" outweighs
// all of it, as the one who named the track meant it, and one that says "bass" most of
// it; lyrics outweigh any one musical signal; the instrument only tips a close call.
constexpr double kSingleNotes = 3.0;   // all onsets one note with nothing else sounding
constexpr double kHighest = 2.0;       // above every other part that plays through the song
constexpr double kSteps = 1.5;         // moves mostly by a tone or a semitone, as tunes do
constexpr double kCovers = 2.0;        // plays in every bar; a tune rests less than a bridge or a fill
constexpr double kOnsets = 1.0;        // as many onsets, a chord counting once, as the busiest part
constexpr double kLongNotes = 1.0;     // a typical note of 3 quarter notes or more: a pad, a drone
constexpr double kBusy = 1.0;          // 5 onsets or more a quarter note: a figuration, not a tune
constexpr double kFewPitches = 1.0;    // one or two pitches (less for 3 or 4): a pedal, a drone, drums
constexpr double kBassRegister = 1.5;  // a tune that lies around C3 or lower is a bass line
constexpr double kRepeats = 2.0;       // every bar as one of the two before it: a riff, an ostinato
constexpr double kNamed = 12.0;        // a name that says melody, vocal, solo, right hand ...
constexpr double kNamedAway = 6.0;     // a name that says chords, bass, drums, left hand ...
constexpr double kInstrumentName = 1.0;  // "Flute", "Sax", "Violin" ...
constexpr double kProgram = 0.75;      // a General MIDI program that leans one way
constexpr double kLyrics = 4.0;        // the part whose onsets fall on the syllables, and only there
// Accompaniment on the beats meets many syllables too: the lyrics speak for the part
// that follows them best, and for those within this much of it, less the further off.
constexpr double kLyricsMargin = 0.25;
constexpr double kClose = 1.0;         // a runner-up this close is named in the report

// Below this share of the song's bars a part's musical score shrinks with its share:
// an intro fill or a short bridge does not win by being highest.
constexpr double kFullCoverage = 0.5;
// A part playing in at least this share of the bars, with enough onsets, is one the
// others' register is measured against.
constexpr double kPlaysThrough = 0.25;
constexpr std::size_t kEnoughOnsets = 8;

// What a part plays, onsets taken as a listener hears them: a chord counts once, its
// highest note is the tune's.
struct Shape {
  std::size_t onsets = 0;
  double single = 0;     // share of onsets of one note with no other still sounding
  double pitch = 0;      // mean highest key
  double centre = 0;     // mean key of all its notes
  double coverage = 0;   // share of the song's bars with an onset
  double quarters = 0;   // median length of the highest note, in quarter notes
  double density = 0;    // onsets a quarter note in the bars it plays in
  double steps = 0;      // share of moves of one or two semitones
  double repeats = 0;    // share of the bars it plays in that repeat one of the two before
  int pitches = 0;       // different highest keys
  std::vector<std::uint64_t> starts;  // the onsets' ticks
};

struct Span {
  std::uint64_t first = 0, last = 0;  // ticks of the song's first onset and last note end
  std::uint64_t bar = 1;              // ticks of a bar of 4/4, or more in a song of over 2^20 bars
  std::size_t bars() const { return static_cast<std::size_t>((last - first) / bar + 1); }
  std::size_t bar_of(std::uint64_t tick) const { return static_cast<std::size_t>((tick - first) / bar); }
};

Span song_span(const std::vector<Part>& parts, int division) {
  Span s;
  bool any = false;
  for (const Part& p : parts) {
    if (p.channel == kDrumChannel || p.notes.empty()) continue;
    const std::uint64_t first = p.notes.front().start;
    std::uint64_t last = first;
    for (const Note& n : p.notes) last = std::max(last, n.end);
    s.first = any ? std::min(s.first, first) : first;
    s.last = any ? std::max(s.last, last) : last;
    any = true;
  }
  // A note a million bars away (a damaged file) makes the bars longer, not the count.
  constexpr std::uint64_t kMostBars = 1 << 20;
  s.bar = std::max<std::uint64_t>(4ull * static_cast<std::uint64_t>(std::max(division, 1)),
                                  (s.last - s.first) / kMostBars + 1);
  return s;
}

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

Shape shape_of(const Part& part, const Span& span, int division) {
  Shape s;
  const std::uint64_t together = static_cast<std::uint64_t>(std::max(division / 32, 1));  // a 128th note
  const std::uint64_t quarter = static_cast<std::uint64_t>(std::max(division, 1));
  const std::uint64_t legato = static_cast<std::uint64_t>(std::max(division / 4, 1));     // a 16th note
  std::priority_queue<std::uint64_t, std::vector<std::uint64_t>, std::greater<>> sounding;  // ends
  std::vector<std::uint64_t> bars(span.bars());  // of the highest notes' keys and places in the bar; 0: none
  std::vector<double> lengths;
  std::bitset<128> keys;
  std::size_t single = 0, moves = 0, steps = 0;
  double pitch_sum = 0, key_sum = 0;
  int previous = -1;
  const std::vector<Note>& notes = part.notes;
  for (std::size_t i = 0; i < notes.size();) {
    const std::uint64_t start = notes[i].start;
    std::size_t j = i;
    const Note* top = &notes[i];
    while (j < notes.size() && notes[j].start - start <= together) {
      if (notes[j].key > top->key) top = &notes[j];
      ++j;
    }
    while (!sounding.empty() && sounding.top() <= start + legato) sounding.pop();
    if (j == i + 1 && sounding.empty()) ++single;
    // A note held over two bars is a pedal, a drone or one that lost its note-off: it
    // does not make chords of all that follows.
    for (std::size_t k = i; k < j; ++k) {
      sounding.push(std::min(notes[k].end, start + 8 * quarter));
      key_sum += notes[k].key;
    }
    s.starts.push_back(start);
    if (start >= span.first && span.bar_of(start) < bars.size()) {
      std::uint64_t& bar = bars[span.bar_of(start)];
      bar = (bar * 1000003u) ^ (((start - span.first) % span.bar) * 131u + static_cast<std::uint64_t>(top->key) + 1);
    }
    lengths.push_back(static_cast<double>(top->end - top->start) / std::max(division, 1));
    keys.set(static_cast<std::size_t>(top->key & 0x7F));
    pitch_sum += top->key;
    if (previous >= 0 && top->key != previous) {
      ++moves;
      steps += std::abs(top->key - previous) <= 2;
    }
    previous = top->key;
    i = j;
  }
  s.onsets = s.starts.size();
  if (s.onsets == 0) return s;
  std::size_t in_bars = 0, repeated = 0;
  for (std::size_t b = 0; b < bars.size(); ++b) {
    if (bars[b] == 0) continue;
    ++in_bars;
    repeated += (b >= 1 && bars[b] == bars[b - 1]) || (b >= 2 && bars[b] == bars[b - 2]);
  }
  const auto played = static_cast<double>(in_bars);
  s.repeats = in_bars ? repeated / played : 0;
  s.single = static_cast<double>(single) / s.onsets;
  s.pitch = pitch_sum / s.onsets;
  s.centre = key_sum / static_cast<double>(notes.size());
  s.coverage = bars.empty() ? 0 : played / bars.size();
  s.quarters = median(std::move(lengths));
  s.density = played > 0 ? s.onsets / (played * 4) : 0;
  s.steps = moves ? static_cast<double>(steps) / moves : 0;
  s.pitches = static_cast<int>(keys.count());
  return s;
}

bool plays_through(const Shape& s) { return s.coverage >= kPlaysThrough && s.onsets >= kEnoughOnsets; }

// How much of what plays through the song lies below the part's tune: the other
// parts by the middle of their notes (a chord's body, not its top), each counted by
// how much of the song it plays; -1 when there is none to compare with.
double register_rank(std::size_t self, const std::vector<Shape>& shapes, const std::vector<Part>& parts) {
  double lower = 0, others = 0;
  for (std::size_t k = 0; k < shapes.size(); ++k) {
    if (k == self || parts[k].channel == kDrumChannel || !plays_through(shapes[k])) continue;
    const double weight = clamp01(shapes[k].coverage / kFullCoverage);
    const double below = shapes[self].pitch - shapes[k].centre;
    others += weight;
    lower += weight * (below >= 0.5 ? 1 : below > -0.5 ? 0.5 : 0);
  }
  return others > 0 ? lower / others : -1;
}

// The syllables of the lyrics: lyric events wherever they are; without any, the text
// events of the tracks that hold many (karaoke files keep their words so, in a words
// track or in the tune's own, as abc2midi does; their "@" lines are the file's title
// and credits).
struct Syllables {
  std::vector<std::uint64_t> ticks;
  std::optional<std::size_t> track;  // the one track that holds them all
};

Syllables syllables_of(const Smf& smf) {
  std::vector<std::uint64_t> lyrics, words;
  std::vector<std::size_t> lyric_tracks, word_tracks;
  for (std::size_t t = 0; t < smf.tracks.size(); ++t) {
    std::vector<std::uint64_t> texts;
    const std::size_t lyrics_before = lyrics.size();
    for (const MetaEvent& m : smf.tracks[t].meta_events) {
      const bool blank = std::all_of(m.data.begin(), m.data.end(), [](std::uint8_t c) {
        return c <= ' ' || c == '/' || c == '\\' || c == '-';
      });
      if (blank) continue;
      if (m.type == kMetaLyric) lyrics.push_back(m.tick);
      if (m.type == kMetaText && m.data.front() != '@' && m.data.front() != '%') texts.push_back(m.tick);
    }
    if (lyrics.size() > lyrics_before) lyric_tracks.push_back(t);
    if (texts.size() >= kEnoughOnsets) {
      words.insert(words.end(), texts.begin(), texts.end());
      word_tracks.push_back(t);
    }
  }
  const bool from_lyrics = lyrics.size() >= kEnoughOnsets;
  Syllables found{std::move(from_lyrics ? lyrics : words), {}};
  const std::vector<std::size_t>& tracks = from_lyrics ? lyric_tracks : word_tracks;
  if (tracks.size() == 1) found.track = tracks.front();
  std::sort(found.ticks.begin(), found.ticks.end());
  return found;
}

bool near_one_of(std::uint64_t tick, const std::vector<std::uint64_t>& sorted, std::uint64_t window) {
  const auto it = std::lower_bound(sorted.begin(), sorted.end(), tick > window ? tick - window : 0);
  return it != sorted.end() && *it <= tick + window;
}

// How well the part's onsets follow the syllables: the harmonic mean of the share of
// syllables that fall on an onset and of onsets, while the words are sung, that fall
// on a syllable. 0 without lyrics.
double follows_lyrics(const Shape& s, const std::vector<std::uint64_t>& syllables, int division) {
  if (syllables.size() < kEnoughOnsets || s.starts.empty()) return 0;
  const std::uint64_t window = static_cast<std::uint64_t>(std::max(division / 6, 1));  // a triplet sixteenth
  std::size_t sung = 0, on_syllable = 0, on_onset = 0;
  const std::uint64_t from = syllables.front() > window ? syllables.front() - window : 0;
  const std::uint64_t to = syllables.back() + window;
  for (std::uint64_t start : s.starts) {
    if (start < from || start > to) continue;
    ++sung;
    on_syllable += near_one_of(start, syllables, window);
  }
  for (std::uint64_t tick : syllables) on_onset += near_one_of(tick, s.starts, window);
  if (sung == 0 || on_onset == 0) return 0;
  const double precision = static_cast<double>(on_syllable) / sung;
  const double recall = static_cast<double>(on_onset) / syllables.size();
  return 2 * precision * recall / (precision + recall);
}

Bytes meta_text(const Track& track, std::uint8_t type) {
  for (const MetaEvent& m : track.meta_events)
    if (m.type == type) return m.data;
  return {};
}

// The name events of the part's track. The first track's name in a format 0 or 1
// file is the song's title: in a file of one track it names all parts alike, and
// abc2midi repeats it for the tune's track; in the first of several tracks it is the
// title or, in many files, the name of the part there.
enum class Title { no, maybe, yes };

struct Names {
  Bytes track, instrument;
  Title title = Title::no;
};

Names names_of(const Smf& smf, const Part& part) {
  Names n{meta_text(smf.tracks[part.track], kMetaTrackName), meta_text(smf.tracks[part.track], kMetaInstrumentName)};
  if (smf.format == 2) return n;
  if (smf.tracks.size() == 1 || (part.track > 0 && n.track == meta_text(smf.tracks[0], kMetaTrackName)))
    n.title = Title::yes;
  else if (part.track == 0)
    n.title = Title::maybe;
  return n;
}

std::string percent(double share) { return std::to_string(static_cast<int>(std::lround(share * 100))) + "%"; }

class Scorer {
 public:
  Scorer(const Smf& smf, const std::vector<Part>& parts)
      : smf_(smf), parts_(parts), span_(song_span(parts, smf.division)) {
    const Syllables syllables = syllables_of(smf);
    for (const Part& p : parts) {
      shapes_.push_back(shape_of(p, span_, smf.division));
      lyrics_.push_back(p.channel == kDrumChannel ? 0 : follows_lyrics(shapes_.back(), syllables.ticks, smf.division));
    }
    keep_lyrics_of_their_track(syllables);
    best_lyrics_ = lyrics_.empty() ? 0 : *std::max_element(lyrics_.begin(), lyrics_.end());
    for (std::size_t k = 0; k < parts.size(); ++k)
      if (parts[k].channel != kDrumChannel) most_onsets_ = std::max(most_onsets_, shapes_[k].onsets);
  }

  Role role(std::size_t k) {
    const Shape& s = shapes_[k];
    words_.clear();
    double score = name_score(names_of(smf_, parts_[k]));
    const double lyrics = best_lyrics_ < 0.5 ? 0 : clamp01(1 - (best_lyrics_ - lyrics_[k]) / kLyricsMargin);
    score += kLyrics * lyrics;
    if (lyrics >= 0.5) words_.push_back("follows the lyrics");
    score += kProgram * program_leaning(parts_[k].program);
    score += music_score(s, register_rank(k, shapes_, parts_));
    Role r{score, ""};
    for (std::size_t w = 0; w < words_.size() && w < 4; ++w) r.reason += (w ? ", " : "") + words_[w];
    return r;
  }

 private:
  // Words written into a track of notes are that track's tune's when it follows them:
  // another track's part that meets them as well (a bass under a tune of half notes)
  // only plays on the same beats.
  void keep_lyrics_of_their_track(const Syllables& syllables) {
    if (!syllables.track || lyrics_.empty()) return;
    const double best = *std::max_element(lyrics_.begin(), lyrics_.end());
    double own = 0;
    for (std::size_t k = 0; k < parts_.size(); ++k)
      if (parts_[k].track == *syllables.track) own = std::max(own, lyrics_[k]);
    if (own < 0.5 || best - own > kLyricsMargin / 2) return;
    for (std::size_t k = 0; k < parts_.size(); ++k)
      if (parts_[k].track != *syllables.track) lyrics_[k] = 0;
  }

  // The first name that leans decides; a melodic instrument's name only tips. In a
  // file of one track the names are the same for every part and say nothing.
  double name_score(const Names& names) {
    const double track_weight = names.title == Title::no ? 1.0 : names.title == Title::maybe ? 0.5 : 0.0;
    const double instrument_weight = smf_.tracks.size() == 1 ? 0.0 : 1.0;
    for (const auto& [name, weight] : {std::pair{&names.track, track_weight}, {&names.instrument, instrument_weight}}) {
      const int leaning = name_leaning(*name);
      if (leaning == 0 || weight == 0) continue;
      words_.push_back("named " + plain_name(*name));
      return weight * (leaning > 0 ? kNamed : -kNamedAway);
    }
    const bool instrument = (instrument_weight > 0 && names_a_melody_instrument(names.instrument)) ||
                            (track_weight == 1 && names_a_melody_instrument(names.track));
    return instrument ? kInstrumentName : 0;
  }

  double music_score(const Shape& s, double rank) {
    const double presence = clamp01(s.coverage / kFullCoverage) * clamp01(s.onsets / double(2 * kEnoughOnsets));
    const double long_notes = clamp01((s.quarters - 1.5) / 1.5);
    const double busy = clamp01((s.density - 3) / 2);
    const double few_pitches = clamp01((5 - s.pitches) / 3.0);
    const double bass_register = clamp01((55 - s.pitch) / 10);  // from G3 down to A2
    words_.push_back(s.single >= 0.9 ? "one note at a time" : s.single >= 0.6 ? "mostly one note at a time" : "chords");
    if (rank >= 1) words_.push_back("highest");
    if (rank >= 0.6 && rank < 1) words_.push_back("above most others");
    if (rank == 0) words_.push_back("lowest");
    if (rank < 0) rank = 1;  // alone, it is the highest
    if (s.coverage < kFullCoverage) words_.push_back("in " + percent(s.coverage) + " of the bars");
    if (long_notes >= 0.5) words_.push_back("long notes");
    if (busy >= 0.5) words_.push_back("very busy");
    if (s.repeats >= 0.5) words_.push_back("repeats its bars");
    if (few_pitches >= 1) words_.push_back("one or two pitches");
    const double onsets = most_onsets_ ? static_cast<double>(s.onsets) / most_onsets_ : 0;
    return presence * (kCovers * s.coverage + kOnsets * onsets + kSingleNotes * s.single + kHighest * rank +
                       kSteps * clamp01(s.steps / 0.5) - kLongNotes * long_notes - kBusy * busy -
                       kFewPitches * few_pitches - kBassRegister * bass_register - kRepeats * s.repeats);
  }

  const Smf& smf_;
  const std::vector<Part>& parts_;
  Span span_;
  std::vector<Shape> shapes_;
  std::vector<double> lyrics_;  // how well each part follows the syllables
  double best_lyrics_ = 0;
  std::size_t most_onsets_ = 0;  // of the parts outside the drum channel
  std::vector<std::string> words_;
};

std::string part_text(const Smf& smf, const Part& p) {
  const std::string name = track_name(smf.tracks[p.track]);
  return "track " + std::to_string(p.track + 1) + (name.empty() ? "" : " \"" + name + "\"") + ", channel " +
         std::to_string(p.channel + 1);
}

// The options that take the runner-up instead.
std::string option_text(const std::vector<Part>& parts, const Part& chosen, const Part& other) {
  const auto channels = std::count_if(parts.begin(), parts.end(), [&](const Part& p) { return p.track == other.track; });
  std::string text;
  if (other.track != chosen.track) text += "--track " + std::to_string(other.track + 1);
  if (other.track == chosen.track || channels > 1)
    text += (text.empty() ? "" : " ") + std::string("--channel ") + std::to_string(other.channel + 1);
  return text;
}

}  // namespace

std::vector<Role> part_roles(const Smf& smf, const std::vector<Part>& parts) {
  Scorer scorer(smf, parts);
  std::vector<Role> roles;
  for (std::size_t k = 0; k < parts.size(); ++k) roles.push_back(scorer.role(k));
  return roles;
}

Choice choose_melody(const Smf& smf, const std::vector<Part>& parts, const std::vector<Role>& roles,
                     const Selection& selection) {
  std::vector<std::size_t> order;
  for (const Part* p : select_parts(smf, parts, selection)) order.push_back(static_cast<std::size_t>(p - parts.data()));
  // The best first, among equals the first in the file. The drums have no tune to
  // score: of them, the part with the most notes.
  const bool drums = selection.channel == kDrumChannel;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return drums ? parts[a].notes.size() > parts[b].notes.size() : roles[a].score > roles[b].score;
  });
  Choice c;
  c.part = &parts[order[0]];
  c.role = roles[order[0]];
  if (order.size() > 1 && roles[order[0]].score - roles[order[1]].score < kClose) {
    c.runner_up = &parts[order[1]];
    c.runner_up_role = roles[order[1]];
  }
  return c;
}

std::string choice_reason(const Smf& smf, const std::vector<Part>& parts, const Choice& choice) {
  std::string text = choice.role.reason;
  if (choice.runner_up)
    text += "; close: " + part_text(smf, *choice.runner_up) + " (" + choice.runner_up_role.reason + "), try " +
            option_text(parts, *choice.part, *choice.runner_up);
  return text;
}

}  // namespace tvcmelody
