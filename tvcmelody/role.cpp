#include "role.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <queue>
#include <stdexcept>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "part_model.h"
#include "role_names.h"

namespace tvcmelody {

namespace {

inline constexpr std::uint8_t kMetaText = 0x01;
inline constexpr std::uint8_t kMetaInstrumentName = 0x04;
inline constexpr std::uint8_t kMetaLyric = 0x05;

// Names and lyrics are weighed by hand: a name that says "melody" outweighs what the
// music says, as the one who named the track meant it (12 points; the fitted music
// sets two parts of the study songs at most 11.4 apart), and one that says "bass" most
// of it; lyrics outweigh any one musical signal. What the music says is weighed by the
// model fitted on real songs (part_model.cpp).
constexpr double kNamed = 12.0;        // a name that says melody, vocal, right hand ...
constexpr double kNamedSolo = 6.0;     // "Solo" alone: an instrument's solo beside a "Vocal" is not the tune
constexpr double kNamedAway = 6.0;     // a name that says chords, bass, drums, left hand ...
constexpr double kInstrumentName = 1.0;  // "Flute", "Sax", "Violin" ...
constexpr double kLyrics = 4.0;        // the part whose onsets fall on the syllables, and only there
// Accompaniment on the beats meets many syllables too: the lyrics speak for the part
// that follows them best, and for those within this much of it, less the further off.
constexpr double kLyricsMargin = 0.25;
constexpr double kClose = 1.0;         // a runner-up this close is named in the report
// A signal whose weight sets a part's score this much apart from the part it is
// measured against is one of the reasons shown for it.
constexpr double kTellingWeight = 0.25;

// Below this share of the song's bars a part's musical signals shrink with its share:
// an intro fill or a short bridge does not win by being highest.
constexpr double kFullCoverage = 0.5;
// A part playing in at least this share of the bars, with enough onsets, is one the
// others' register is measured against.
constexpr double kPlaysThrough = 0.25;
constexpr std::size_t kEnoughOnsets = 8;
// The lines each part is compared with: the few strongest by a plain first look.
constexpr std::size_t kRivals = 3;

enum Signal : std::size_t {
  kPresence, kSingle, kHighest, kSteps, kCoverage, kOnsets, kLongNotes, kBusy, kFewPitches, kBassRegister, kRiff,
  kProgramLeaning, kWideRange, kLeaps, kRepeatedNotes, kBreaths, kReturns, kRhythmVariety, kSingsThrough,
  kFillsRests, kUnderInStep, kOverInStep, kOctaveAbove
};

constexpr std::array<std::string_view, kSignalCount> kSignalNames = {
    "presence", "single", "highest", "steps", "coverage", "onsets", "long_notes", "busy", "few_pitches",
    "bass_register", "riff", "program", "wide_range", "leaps", "repeated_notes", "breaths", "returns",
    "rhythm_variety", "sings_through", "fills_rests", "under_in_step", "over_in_step", "octave_above"};

// The note a listener follows at each onset: a chord counts once, its highest note is
// the tune's. It sounds until it ends or the next onset comes.
struct Tone {
  std::uint64_t start = 0, end = 0;
  int key = 0;
};

// What a part plays, over its top line.
struct Shape {
  std::vector<Tone> tones;
  std::uint64_t sounding = 0;  // ticks with a tone sounding
  double single = 0;     // share of onsets of one note with no other still sounding
  double pitch = 0;      // mean highest key
  double centre = 0;     // mean key of all its notes
  double coverage = 0;   // share of the song's bars with an onset
  double quarters = 0;   // median length of the highest note, in quarter notes
  double density = 0;    // onsets a quarter note in the bars it plays in
  double steps = 0;      // share of moves of one or two semitones
  double leaps = 0;      // share of successive tones a fourth or more apart
  double repeated = 0;   // share of successive tones on the same key
  double range = 0;      // semitones from the 5th to the 95th percentile of its keys
  double repeats = 0;    // share of the bars it plays in that repeat one of the two before
  double returns = 0;    // share of the bars it plays in that return from further back
  double breaths = 0;    // rests of about a beat or more before an onset, a bar of 4/4 it plays in
  double variety = 0;    // 1 less the share of its commonest time between onsets
  int pitches = 0;       // different highest keys
  std::size_t onsets() const { return tones.size(); }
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

// The key below which the share of the tones lie, from their keys' counts.
int percentile(const std::array<std::size_t, 128>& counts, std::size_t total, double share) {
  const auto wanted = static_cast<std::size_t>(share * static_cast<double>(total - 1));
  std::size_t seen = 0;
  for (int key = 0; key < 128; ++key)
    if ((seen += counts[static_cast<std::size_t>(key)]) > wanted) return key;
  return 127;
}

// A bar the part plays in, its content as a hash of its tones' keys and places in the bar.
struct BarPlayed {
  std::size_t bar;
  std::uint64_t content;
};

// bars: in the order of the song, only those with an onset, so that a part of a few notes
// in a long song costs a few entries. The riff's bars and the phrases that come back.
void bar_signals(Shape& s, const std::vector<BarPlayed>& bars, std::size_t song_bars) {
  std::unordered_set<std::uint64_t> seen;  // the bars played before the two before
  std::size_t repeated = 0, returned = 0, earlier = 0;
  for (std::size_t i = 0; i < bars.size(); ++i) {
    const std::size_t b = bars[i].bar;
    for (; earlier < i && bars[earlier].bar + 3 <= b; ++earlier) seen.insert(bars[earlier].content);
    bool riff = false;
    for (std::size_t back = 1; back <= 2 && back <= i; ++back)
      riff = riff || (bars[i - back].bar + 2 >= b && bars[i - back].content == bars[i].content);
    repeated += riff;
    returned += !riff && seen.contains(bars[i].content);
  }
  const auto played = static_cast<double>(bars.size());
  s.repeats = bars.empty() ? 0 : repeated / played;
  s.returns = bars.empty() ? 0 : returned / played;
  s.coverage = song_bars == 0 ? 0 : played / static_cast<double>(song_bars);
  s.density = bars.empty() ? 0 : static_cast<double>(s.onsets()) / (played * 4);
  s.breaths = bars.empty() ? 0 : s.breaths / played;
}

// The moves between successive tones, the range of their keys and how even their rhythm is.
void line_signals(Shape& s, int division) {
  std::size_t moves = 0, steps = 0, leaps = 0, repeated = 0;
  constexpr std::size_t kLongestGap = 128;  // 32nd notes between onsets; longer ones count as one
  std::array<std::size_t, kLongestGap + 1> gaps{};
  std::array<std::size_t, 128> keys{};
  std::size_t commonest = 0;
  const std::uint64_t thirty_second = static_cast<std::uint64_t>(std::max(division / 8, 1));
  for (std::size_t i = 0; i < s.tones.size(); ++i) {
    ++keys[static_cast<std::size_t>(s.tones[i].key & 0x7F)];
    s.sounding += s.tones[i].end - s.tones[i].start;
    if (i == 0) continue;
    const int move = std::abs(s.tones[i].key - s.tones[i - 1].key);
    repeated += move == 0;
    leaps += move >= 5;
    if (move != 0) ++moves, steps += move <= 2;
    const std::uint64_t gap = (s.tones[i].start - s.tones[i - 1].start + thirty_second / 2) / thirty_second;
    commonest = std::max(commonest, ++gaps[static_cast<std::size_t>(std::min<std::uint64_t>(gap, kLongestGap))]);
  }
  const std::size_t pairs = s.tones.size() > 1 ? s.tones.size() - 1 : 0;
  s.steps = moves ? static_cast<double>(steps) / moves : 0;
  s.leaps = pairs ? static_cast<double>(leaps) / pairs : 0;
  s.repeated = pairs ? static_cast<double>(repeated) / pairs : 0;
  s.variety = pairs ? 1 - static_cast<double>(commonest) / pairs : 0;
  if (!s.tones.empty())
    s.range = percentile(keys, s.tones.size(), 0.95) - percentile(keys, s.tones.size(), 0.05);
}

Shape shape_of(const Part& part, const Span& span, int division) {
  Shape s;
  const std::uint64_t together = static_cast<std::uint64_t>(std::max(division / 32, 1));  // a 128th note
  const std::uint64_t quarter = static_cast<std::uint64_t>(std::max(division, 1));
  const std::uint64_t legato = static_cast<std::uint64_t>(std::max(division / 4, 1));     // a 16th note
  const std::uint64_t breath = static_cast<std::uint64_t>(std::max(division * 3 / 4, 1));  // about a beat
  std::priority_queue<std::uint64_t, std::vector<std::uint64_t>, std::greater<>> sounding;  // ends
  std::vector<BarPlayed> bars;
  std::vector<double> lengths;
  std::bitset<128> keys;
  std::size_t single = 0;
  double pitch_sum = 0, key_sum = 0, breaths = 0;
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
    if (one_key(notes, i, j) && sounding.empty()) ++single;
    // A note held over two bars is a pedal, a drone or one that lost its note-off: it
    // does not make chords of all that follows.
    for (std::size_t k = i; k < j; ++k) {
      sounding.push(std::min(notes[k].end, start + 8 * quarter));
      key_sum += notes[k].key;
    }
    if (!s.tones.empty()) {
      Tone& before = s.tones.back();
      // A rest of up to two bars before an onset is a breath between phrases.
      breaths += before.end + breath <= start && start - before.end <= 2 * span.bar;
      before.end = std::min(before.end, start);
    }
    s.tones.push_back({start, std::max(top->end, start), top->key});
    if (start >= span.first && span.bar_of(start) < span.bars()) {
      if (bars.empty() || bars.back().bar != span.bar_of(start)) bars.push_back({span.bar_of(start), 0});
      // Places in the bar to the nearest 16th: a bar played again by hand is the same bar.
      const std::uint64_t place = ((start - span.first) % span.bar + legato / 2) / legato;
      bars.back().content = (bars.back().content * 1000003u) ^ (place * 131u + static_cast<std::uint64_t>(top->key) + 1);
    }
    lengths.push_back(static_cast<double>(top->end - top->start) / std::max(division, 1));
    keys.set(static_cast<std::size_t>(top->key & 0x7F));
    pitch_sum += top->key;
    i = j;
  }
  if (s.tones.empty()) return s;
  s.breaths = breaths;
  bar_signals(s, bars, span.bars());
  line_signals(s, division);
  s.single = static_cast<double>(single) / s.onsets();
  s.pitch = pitch_sum / s.onsets();
  s.centre = key_sum / static_cast<double>(notes.size());
  s.quarters = median(std::move(lengths));
  s.pitches = static_cast<int>(keys.count());
  return s;
}

bool plays_through(const Shape& s) { return s.coverage >= kPlaysThrough && s.onsets() >= kEnoughOnsets; }

// For each part, the earlier part that plays the same notes (the same keys in the same
// order, each within `together` ticks of the other's, as many notes in all), as a tune
// written again on a second track for another instrument is: or the part itself. Parts
// are looked up by their keys and where they begin, a few of each kind, so that a song
// of a million one-note parts costs no more than its notes.
std::vector<std::size_t> earlier_copies(const std::vector<Shape>& shapes, const std::vector<Part>& parts,
                                        std::uint64_t together) {
  constexpr std::size_t kLookedAt = 8;  // earlier parts compared in each place
  const std::uint64_t place_width = 4 * together;
  auto place_key = [](std::uint64_t keys, std::uint64_t place) { return keys * 1000003u ^ place; };
  std::vector<std::size_t> copy_of(parts.size());
  std::unordered_map<std::uint64_t, std::vector<std::size_t>> by_place;  // keys and place: parts
  for (std::size_t k = 0; k < parts.size(); ++k) {
    copy_of[k] = k;
    const std::vector<Tone>& tones = shapes[k].tones;
    if (parts[k].channel == kDrumChannel || tones.size() < kEnoughOnsets) continue;  // a few notes are no tune
    std::uint64_t keys = tones.size() * 31 + parts[k].notes.size();
    for (const Tone& t : tones) keys = keys * 1000003u ^ static_cast<std::uint64_t>(t.key);
    auto same = [&](std::size_t e) {
      const std::vector<Tone>& earlier = shapes[e].tones;
      if (earlier.size() != tones.size() || parts[e].notes.size() != parts[k].notes.size()) return false;
      for (std::size_t i = 0; i < tones.size(); ++i) {
        const Tone& a = tones[i];
        const Tone& b = earlier[i];
        if (a.key != b.key || std::max(a.start, b.start) - std::min(a.start, b.start) > together) return false;
      }
      return true;
    };
    const std::uint64_t place = tones.front().start / place_width;
    for (std::uint64_t p = place > 0 ? place - 1 : 0; p <= place + 1 && copy_of[k] == k; ++p) {
      const auto found = by_place.find(place_key(keys, p));
      if (found == by_place.end()) continue;
      const std::vector<std::size_t>& earlier = found->second;
      const auto end = earlier.begin() + static_cast<std::ptrdiff_t>(std::min(earlier.size(), kLookedAt));
      const auto match = std::find_if(earlier.begin(), end, same);
      if (match != end) copy_of[k] = *match;
    }
    if (copy_of[k] == k) by_place[place_key(keys, place)].push_back(k);
  }
  return copy_of;
}

// For each part, the most of its tones that one other part doubles an octave or more
// below, the two starting together (within `together` ticks). Over every part of the
// song, as a doubling lies wherever an arranger put it, among the strongest lines or
// not; from all tones sorted by their start, each met with the few onsets just after it.
std::vector<std::size_t> octave_doublings(const std::vector<Shape>& shapes, const std::vector<Part>& parts,
                                          std::uint64_t together) {
  struct Onset {
    std::uint64_t start;
    std::size_t part;
    int key;
    bool operator<(const Onset& o) const { return std::tie(start, part, key) < std::tie(o.start, o.part, o.key); }
  };
  std::vector<Onset> onsets;
  for (std::size_t k = 0; k < shapes.size(); ++k)
    if (parts[k].channel != kDrumChannel)
      for (const Tone& t : shapes[k].tones) onsets.push_back({t.start, k, t.key});
  std::sort(onsets.begin(), onsets.end());
  constexpr std::size_t kMet = 16;  // onsets met after each: more parts at once are chords, not doublings
  std::unordered_map<std::uint64_t, std::size_t> doubled;  // upper part * parts + lower part: tones
  for (std::size_t i = 0; i < onsets.size(); ++i)
    for (std::size_t j = i + 1; j < onsets.size() && j <= i + kMet && onsets[j].start - onsets[i].start <= together;
         ++j) {
      const Onset& a = onsets[i];
      const Onset& b = onsets[j];
      if (a.part == b.part || a.key == b.key || (a.key - b.key) % 12 != 0) continue;
      const Onset& upper = a.key > b.key ? a : b;
      const Onset& lower = a.key > b.key ? b : a;
      ++doubled[upper.part * parts.size() + lower.part];
    }
  // A doubling plays the line's own rhythm: a busier part below that meets its notes among
  // many of its own (a figuration on the chords) does not double it.
  constexpr double kBusier = 1.5;  // onsets of the part below against the part's
  std::vector<std::size_t> most(parts.size(), 0);
  for (const auto& [pair, tones] : doubled) {
    const std::size_t upper = pair / parts.size(), lower = pair % parts.size();
    if (static_cast<double>(shapes[lower].onsets()) > kBusier * static_cast<double>(shapes[upper].onsets())) continue;
    most[upper] = std::max(most[upper], tones);
  }
  return most;
}

// How much of what plays through the song lies below each part's tune: the other
// parts by the middle of their notes (a chord's body, not its top), each counted by
// how much of the song it plays; -1 when there is none to compare with. Sorted by
// their middles, the parts are counted by two searches a part.
std::vector<double> register_ranks(const std::vector<Shape>& shapes, const std::vector<Part>& parts) {
  auto weight_of = [](const Shape& s) { return clamp01(s.coverage / kFullCoverage); };
  std::vector<std::pair<double, double>> centres;  // centre, weight
  for (std::size_t k = 0; k < shapes.size(); ++k)
    if (parts[k].channel != kDrumChannel && plays_through(shapes[k]))
      centres.push_back({shapes[k].centre, weight_of(shapes[k])});
  std::sort(centres.begin(), centres.end());
  std::vector<double> below(centres.size() + 1, 0);  // weights of the first i centres
  for (std::size_t i = 0; i < centres.size(); ++i) below[i + 1] = below[i] + centres[i].second;
  auto weight_under = [&](double key, bool inclusive) {
    const auto at = inclusive ? std::upper_bound(centres.begin(), centres.end(), std::pair{key, 1e300})
                              : std::lower_bound(centres.begin(), centres.end(), std::pair{key, -1e300});
    return below[static_cast<std::size_t>(at - centres.begin())];
  };
  std::vector<double> ranks;
  for (std::size_t k = 0; k < shapes.size(); ++k) {
    const Shape& s = shapes[k];
    // A centre at least half a key below the tune counts whole, one within half a key half.
    double lower = weight_under(s.pitch - 0.5, true);
    double level = weight_under(s.pitch + 0.5, false) - lower;
    double others = below.back();
    if (parts[k].channel != kDrumChannel && plays_through(s)) {
      const double w = weight_of(s), own = s.pitch - s.centre;
      others -= w;
      if (own >= 0.5) lower -= w;
      else if (own > -0.5) level -= w;
    }
    ranks.push_back(others > 1e-12 ? (lower + 0.5 * level) / others : -1);
  }
  return ranks;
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

// How well the part's onsets follow the syllables: the harmonic mean of the share of
// syllables that fall on an onset and of onsets, while the words are sung, that fall
// on a syllable. 0 without lyrics. Onsets and syllables both sorted, each onset looks
// once among the syllables.
double follows_lyrics(const Shape& s, const std::vector<std::uint64_t>& syllables, int division) {
  if (syllables.size() < kEnoughOnsets || s.tones.empty()) return 0;
  const std::uint64_t window = static_cast<std::uint64_t>(std::max(division / 6, 1));  // a triplet sixteenth
  std::size_t sung = 0, on_syllable = 0, on_onset = 0, counted = 0;  // syllables before counted are met
  const std::uint64_t from = syllables.front() > window ? syllables.front() - window : 0;
  const std::uint64_t to = syllables.back() + window;
  for (const Tone& t : s.tones) {
    if (t.start < from || t.start > to) continue;
    ++sung;
    const auto first = std::lower_bound(syllables.begin(), syllables.end(), t.start > window ? t.start - window : 0);
    const auto past = std::upper_bound(first, syllables.end(), t.start + window);
    if (first == past) continue;
    ++on_syllable;
    const auto met = static_cast<std::size_t>(past - syllables.begin());
    on_onset += met - std::max(counted, static_cast<std::size_t>(first - syllables.begin()));
    counted = met;
  }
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

// title: the first track's name, looked up once for all parts.
Names names_of(const Smf& smf, const Part& part, const Bytes& title) {
  Names n{meta_text(smf.tracks[part.track], kMetaTrackName), meta_text(smf.tracks[part.track], kMetaInstrumentName)};
  if (smf.format == 2) return n;
  if (smf.tracks.size() == 1 || (part.track > 0 && n.track == title))
    n.title = Title::yes;
  else if (part.track == 0)
    n.title = Title::maybe;
  return n;
}

std::string percent(double share) { return std::to_string(static_cast<int>(std::lround(share * 100))) + "%"; }

// How much a part is heard: a part in little of the song or of few notes says little.
double presence_of(const Shape& s) {
  return clamp01(s.coverage / kFullCoverage) * clamp01(s.onsets() / double(2 * kEnoughOnsets));
}

// The first look that picks each part's rivals: its names, its lyrics, and how much of
// the song it plays as a line on top.
double first_look(double fixed, const Shape& s, double rank) {
  return fixed + presence_of(s) * (s.coverage + s.single + (rank < 0 ? 1 : rank));
}

// The tone of a line sounding at each of a rising series of ticks: its tones are apart
// and sorted, so that the search only moves forward.
class LineCursor {
 public:
  explicit LineCursor(const std::vector<Tone>& tones) : tones_(tones) {}
  const Tone* at(std::uint64_t tick) {
    while (next_ < tones_.size() && tones_[next_].start <= tick) ++next_;
    if (next_ == 0) return nullptr;
    const Tone& t = tones_[next_ - 1];
    return tick < t.end ? &t : nullptr;
  }

 private:
  const std::vector<Tone>& tones_;
  std::size_t next_ = 0;
};

// The ticks that any of the spans, sorted, covers.
std::uint64_t union_ticks(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& spans) {
  std::uint64_t total = 0, reach = 0;
  for (const auto& [from, to] : spans) {
    const std::uint64_t begin = std::max(from, reach);
    if (to > begin) total += to - begin;
    reach = std::max(reach, to);
  }
  return total;
}

using Signals = std::array<double, kSignalCount>;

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
      if (parts[k].channel != kDrumChannel) most_onsets_ = std::max(most_onsets_, shapes_[k].onsets());
    ranks_ = register_ranks(shapes_, parts);
    doubled_below_ = octave_doublings(shapes_, parts, together_ticks());
    if (!smf.tracks.empty()) title_ = meta_text(smf.tracks[0], kMetaTrackName);
    for (std::size_t k = 0; k < parts.size(); ++k) fixed_.push_back(fixed_score(k));
    find_rivals();
    // The same notes on two tracks are the same tune, whatever plays them: the copy weighs
    // as its first, and the first, as the first among equals, is taken.
    copy_of_ = earlier_copies(shapes_, parts, together_ticks());
    for (std::size_t k = 0; k < parts.size(); ++k)
      signals_.push_back(copy_of_[k] == k ? signals_of(k) : signals_[copy_of_[k]]);
    find_two_best();
  }

  double fixed(std::size_t k) const { return fixed_[k]; }
  const Signals& signals(std::size_t k) const { return signals_[k]; }

  double score(std::size_t k) const {
    double score = fixed_[k];
    for (std::size_t i = 0; i < kSignalCount; ++i) score += kModelWeights[i] * signals_[k][i];
    return score;
  }

  Role role(std::size_t k) const {
    std::vector<std::string> words = fixed_words_[k];
    const Shape& s = shapes_[k];
    words.push_back(s.single >= 0.9 ? "one note at a time" : s.single >= 0.6 ? "mostly one note at a time" : "chords");
    if (const Part& first = parts_[copy_of_[k]]; copy_of_[k] != k) {
      const bool other_track = first.track != parts_[k].track;
      words.push_back("the same notes as " + std::string(other_track ? "track " : "channel ") +
                      std::to_string(other_track ? first.track + 1 : first.channel + 1));
    }
    for (const std::string& w : telling_words(k)) words.push_back(w);
    Role r{score(k), ""};
    for (std::size_t w = 0; w < words.size() && w < 4; ++w) r.reason += (w ? ", " : "") + words[w];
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

  // What the names and the lyrics say, weighed by hand.
  double fixed_score(std::size_t k) {
    fixed_words_.emplace_back();
    double score = name_score(names_of(smf_, parts_[k], title_), fixed_words_.back());
    const double lyrics = best_lyrics_ < 0.5 ? 0 : clamp01(1 - (best_lyrics_ - lyrics_[k]) / kLyricsMargin);
    if (lyrics >= 0.5) fixed_words_.back().push_back("follows the lyrics");
    return score + kLyrics * lyrics;
  }

  // The first name that leans decides; a melodic instrument's name only tips. In a
  // file of one track the names are the same for every part and say nothing.
  double name_score(const Names& names, std::vector<std::string>& words) const {
    const double track_weight = names.title == Title::no ? 1.0 : names.title == Title::maybe ? 0.5 : 0.0;
    const double instrument_weight = smf_.tracks.size() == 1 ? 0.0 : 1.0;
    for (const auto& [name, weight] : {std::pair{&names.track, track_weight}, {&names.instrument, instrument_weight}}) {
      const int leaning = name_leaning(*name);
      if (leaning == 0 || weight == 0) continue;
      words.push_back("named " + plain_name(*name));
      return weight * (leaning < 0 ? -kNamedAway : names_only_a_solo(*name) ? kNamedSolo : kNamed);
    }
    const bool instrument = (instrument_weight > 0 && names_a_melody_instrument(names.instrument)) ||
                            (track_weight == 1 && names_a_melody_instrument(names.track));
    return instrument ? kInstrumentName : 0;
  }

  // The few strongest lines at a first look, and the sound of them all together.
  void find_rivals() {
    std::vector<std::pair<double, std::size_t>> best;  // first look, part; the best first
    for (std::size_t k = 0; k < parts_.size(); ++k) {
      if (parts_[k].channel == kDrumChannel || shapes_[k].tones.empty()) continue;
      best.push_back({-first_look(fixed_[k], shapes_[k], ranks_[k]), k});
      std::sort(best.begin(), best.end());
      if (best.size() > kRivals) best.pop_back();
    }
    std::vector<std::pair<std::uint64_t, std::uint64_t>> spans;
    for (const auto& [look, k] : best) {
      rivals_.push_back(k);
      const auto before = static_cast<std::ptrdiff_t>(spans.size());
      for (const Tone& t : shapes_[k].tones) spans.push_back({t.start, t.end});
      // A line's tones stand sorted already: merged, not sorted again.
      std::inplace_merge(spans.begin(), spans.begin() + before, spans.end());
    }
    rivals_sounding_ = union_ticks(spans);
  }

  Signals signals_of(std::size_t k) const {
    const Shape& s = shapes_[k];
    Signals x{};
    if (s.tones.empty()) return x;
    const double rate = s.breaths;  // a bar of 4/4
    x[kPresence] = presence_of(s);
    x[kSingle] = s.single;
    x[kHighest] = ranks_[k] < 0 ? 1 : ranks_[k];  // alone, it is the highest
    x[kSteps] = s.steps;
    x[kCoverage] = s.coverage;
    x[kOnsets] = most_onsets_ ? static_cast<double>(s.onsets()) / most_onsets_ : 0;
    x[kLongNotes] = clamp01((s.quarters - 1.5) / 1.5);
    x[kBusy] = clamp01((s.density - 3) / 2);
    x[kFewPitches] = clamp01((5 - s.pitches) / 3.0);
    x[kBassRegister] = clamp01((55 - s.pitch) / 10);  // from G3 down to A2
    x[kRiff] = s.repeats;
    // How a line is sung or played says something of a line: of chords or of a bass, little.
    const double line = s.single * (1 - x[kBassRegister]);
    x[kWideRange] = line * clamp01((s.range - 12) / 12);  // over an octave, to two
    x[kLeaps] = line * s.leaps;
    x[kRepeatedNotes] = line * s.repeated;
    x[kBreaths] = rate > 0 ? line * clamp01(1 - std::abs(std::log2(3 * rate)) / 2) : 0;  // best once every 3 bars
    x[kReturns] = line * (1 - x[kBusy]) * s.returns;  // a figuration comes back with its chords
    x[kRhythmVariety] = line * s.variety;
    rival_signals(k, x);
    // A part heard in little of the song says little: its signals shrink with its share.
    for (std::size_t i = kSingle; i < kSignalCount; ++i) x[i] *= x[kPresence];
    x[kProgramLeaning] = program_leaning(parts_[k].program);
    return x;
  }

  // The part against the strongest other line: how much of all the lines' sound is its
  // own, how much it plays where that one rests, and how much it moves in step with it,
  // under it as a harmony under a tune or over it as a hymn's tune over its alto (a
  // descant or a second melody keeps a rhythm of its own, and a line an octave away
  // doubles it).
  void rival_signals(std::size_t k, Signals& x) const {
    const Shape& s = shapes_[k];
    const Shape* rival = nullptr;  // the first of the rivals, by their first look, that is not this part
    for (std::size_t r : rivals_)
      if (r != k && !rival) rival = &shapes_[r];
    x[kSingsThrough] = rivals_sounding_ ? clamp01(static_cast<double>(s.sounding) / rivals_sounding_) : 1;
    if (!rival) return;
    const std::uint64_t together = together_ticks();
    std::size_t alone = 0, under = 0, over = 0;
    LineCursor cursor(rival->tones);
    for (const Tone& t : s.tones) {
      const Tone* other = cursor.at(t.start + (t.end - t.start) / 2);
      alone += other == nullptr;
      // An octave away doubles the part: the same tune, not a harmony with it.
      if (!other || (other->key - t.key) % 12 == 0 ||
          std::max(other->start, t.start) - std::min(other->start, t.start) > together)
        continue;
      under += other->key > t.key;
      over += other->key < t.key;
    }
    x[kFillsRests] = static_cast<double>(alone) / s.onsets();
    // A busier line meets every onset of the part, and a slower one meets some of it
    // with each of its own: in step only as far as the two have as many onsets.
    const double as_many = static_cast<double>(std::min(s.onsets(), rival->onsets())) /
                           static_cast<double>(std::max(s.onsets(), rival->onsets()));
    x[kUnderInStep] = as_many * static_cast<double>(under) / s.onsets();
    x[kOverInStep] = as_many * static_cast<double>(over) / s.onsets();
    x[kOctaveAbove] = octave_above(k);
  }

  // How much the part doubles another line an octave or more above it, as a
  // counter-melody "8va" or a glockenspiel over the tune does: the tune is the one in the
  // singing range. A hymn's soprano meets its tenor an octave apart now and then; a
  // doubling does so for most of its notes, fully from 80% of them.
  double octave_above(std::size_t k) const {
    return clamp01((static_cast<double>(doubled_below_[k]) / shapes_[k].onsets() - 0.5) / 0.3);
  }

  // Two onsets this close start together: a 32nd note.
  std::uint64_t together_ticks() const { return static_cast<std::uint64_t>(std::max(smf_.division / 8, 1)); }

  // The two best parts outside the drum channel, by score, the first among equals.
  void find_two_best() {
    for (std::size_t k = 0; k < parts_.size(); ++k) {
      if (parts_[k].channel == kDrumChannel) continue;
      if (!best_ || score(k) > score(*best_)) {
        second_ = best_;
        best_ = k;
      } else if (!second_ || score(k) > score(*second_)) {
        second_ = k;
      }
    }
  }

  // The signals that set the part apart from the one it is measured against, in words:
  // the best part against the second, every other part against the best; for a part
  // above it those that lifted it, for one below those that sank it.
  std::vector<std::string> telling_words(std::size_t k) const {
    const std::optional<std::size_t> other = k == best_ ? second_ : best_;
    if (!other) return {};
    const Signals& against = signals_[*other];
    const double side = score(k) >= score(*other) ? 1 : -1;
    std::vector<std::pair<double, std::size_t>> moved;
    for (std::size_t i = 0; i < kSignalCount; ++i) {
      const double by = side * kModelWeights[i] * (signals_[k][i] - against[i]);
      if (i != kSingle && by >= kTellingWeight) moved.push_back({-by, i});
    }
    std::sort(moved.begin(), moved.end());
    std::vector<std::string> words;
    for (std::size_t m = 0; m < moved.size() && words.size() < 2; ++m)
      if (std::string w = signal_words(k, moved[m].second, against); !w.empty()) words.push_back(std::move(w));
    return words;
  }

  // The words for a signal on the side the part lies of the other's; "" where that side
  // says nothing a listener would hear (not a harmony, not a riff).
  std::string signal_words(std::size_t k, std::size_t i, const Signals& against) const {
    const Shape& s = shapes_[k];
    const bool high = signals_[k][i] > against[i];
    switch (static_cast<Signal>(i)) {
      case kPresence: return high ? "plays through the song" : "plays in little of the song";
      case kSingle: return high ? "one note at a time" : "chords";
      case kHighest:
        return high ? (ranks_[k] < 0 || ranks_[k] >= 1 ? "highest" : "above most others")
                    : (ranks_[k] == 0 ? "lowest" : "under other parts");
      case kSteps: return high ? "moves by steps" : "few steps";
      case kCoverage: return high ? "plays in most bars" : "in " + percent(s.coverage) + " of the bars";
      case kOnsets: return high ? "many notes" : "few notes";
      case kLongNotes: return high ? "long notes" : "";
      case kBusy: return high ? "very busy" : "";
      case kFewPitches: return high ? "one or two pitches" : "";
      case kBassRegister: return high ? "lies low" : "";
      case kRiff: return high ? "repeats its bars" : "";
      case kProgramLeaning: return high ? "a melody's instrument" : "an accompaniment's instrument";
      case kWideRange: return high ? "wide range" : "singable range";
      case kLeaps: return high ? "wide leaps" : "few leaps";
      case kRepeatedNotes: return high ? "repeated notes" : "";
      case kBreaths: return high ? breath_words(s.breaths) : "no breaths between phrases";
      case kReturns: return high ? "phrases come back" : "phrases do not come back";
      case kRhythmVariety: return high ? "syllable-like rhythm" : "even rhythm";
      case kSingsThrough: return high ? "sings through the song" : "a small share of the lines";
      case kFillsRests:  // the rests of the part taken, or of the one it is taken over
        return !high ? "" : k == best_ ? "plays on where the other line rests" : "fills the tune's rests";
      case kUnderInStep: return high ? "in step under another line" : "";
      case kOverInStep: return high ? "the top of voices in step" : "";
      case kOctaveAbove: return high ? "doubles another line an octave up" : "";
    }
    return "";
  }

  static std::string breath_words(double per_bar) {
    const long bars = per_bar >= 1 ? 1 : std::lround(1 / per_bar);
    return bars == 1 ? "breathes every bar" : "breathes every " + std::to_string(bars) + " bars";
  }

  const Smf& smf_;
  const std::vector<Part>& parts_;
  Span span_;
  std::vector<Shape> shapes_;
  std::vector<double> lyrics_;  // how well each part follows the syllables
  double best_lyrics_ = 0;
  std::size_t most_onsets_ = 0;  // of the parts outside the drum channel
  std::vector<double> ranks_;
  std::vector<double> fixed_;
  std::vector<std::vector<std::string>> fixed_words_;
  std::vector<std::size_t> rivals_;
  std::vector<std::size_t> copy_of_;  // by part: the earlier part that plays the same notes, or itself
  std::vector<std::size_t> doubled_below_;  // by part: its tones another part doubles an octave or more below
  std::uint64_t rivals_sounding_ = 0;
  std::vector<Signals> signals_;
  std::optional<std::size_t> best_, second_;
  Bytes title_;  // the first track's name
};

bool model_matches_signals() {
  return std::equal(kSignalNames.begin(), kSignalNames.end(), kModelSignals.begin());
}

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
  if (!model_matches_signals()) throw std::logic_error("part_model.cpp weighs other signals: run tvcmelody/model/fit.py");
  Scorer scorer(smf, parts);
  std::vector<Role> roles;
  for (std::size_t k = 0; k < parts.size(); ++k) roles.push_back(scorer.role(k));
  return roles;
}

void print_part_signals(const Smf& smf, const std::vector<Part>& parts, std::ostream& out) {
  const Scorer scorer(smf, parts);
  out << "track,channel,drums,fixed";
  for (std::string_view name : kSignalNames) out << "," << name;
  out << ",score\n";
  char number[32];
  auto field = [&](double v) {
    std::snprintf(number, sizeof number, ",%.6f", v);
    out << number;
  };
  for (std::size_t k = 0; k < parts.size(); ++k) {
    out << parts[k].track + 1 << "," << parts[k].channel + 1 << "," << (parts[k].channel == kDrumChannel);
    field(scorer.fixed(k));
    for (double v : scorer.signals(k)) field(v);
    field(scorer.score(k));
    out << "\n";
  }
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
