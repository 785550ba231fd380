/*
 * Draws a finished melody as SVG text: the song's parts as lanes on a time line broken into rows,
 * and under them the notes the TVC plays with a mark for each change. The Picture constructor
 * gathers lanes, marks and played notes and lays out the rows to cover them; svg() then only reads
 * this and appends text row by row. Everything is placed in seconds of the song, so ticks pass
 * through the tempo map and TVC units are scaled by the speed. The melody's choice, tempo and
 * metre must be filled in beforehand.
 */
#include "picture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <vector>

#include "section.h"
#include "text.h"
#include "time_rows.h"
#include "tvc_model.h"

namespace tvcmelody {

namespace {

using tvc::trimmed_number;
using tvc::xml_escaped;

// These lengths are SVG units, one to a pixel at full size, since svg() writes the same numbers as
// size and as viewBox.
constexpr double kLabelWidth = 190;  // the lanes' names, left of the time line
constexpr double kRightMargin = 12;
constexpr double kHeading = 44;      // the song's name and the choice, above the first row
constexpr double kBarAxis = 16;
constexpr double kLane = 12;
constexpr double kChosenLane = 24;
constexpr double kGapBeforeTvc = 8;
constexpr double kTvcKey = 3;        // a semitone of the TVC's notes
constexpr double kMinTvcHeight = 36;
constexpr double kRowGap = 18;
constexpr double kMinBarLabelSpacing = 22;

std::string num(double v) { return trimmed_number(v); }

// In seconds of the song, at the song's own speed.
struct Span {
  double start;
  double end;
};

// A note the TVC plays, on the song's time line.
struct Played {
  Span time;
  int key;
};

// The TVC's notes placed where the TVC starts each pair (tvc::pair_starts), from where
// the first one begins in the song; the timing keeps them on the song's own.
// speed_factor: song seconds to a second of the TVC.
std::vector<Played> played_notes(const MadeMelody& m, double speed_factor) {
  const Fit& fit = m.outcome.fit;
  std::vector<Played> out;
  if (fit.groups.empty()) return out;
  // One entry for each group and another for its gap if it has one, so positions in this list run
  // ahead of those in fit.groups.
  std::vector<int> durations;
  for (const auto& g : fit.groups) {
    durations.push_back(g.duration / 5);
    if (g.gap != 0) durations.push_back(g.gap / 5);
  }
  const std::vector<double> starts = tvc::pair_starts(durations, fit.first_sound_lead);
  // The starts say where each pair ends except the last, whose own length has to be added.
  const double last_end = starts.back() + tvc::pair_units(durations.back(), tvc::place_of(durations.size() - 1, durations.size()));
  const double origin = m.tempo->seconds(fit.group_ticks.front());
  // At speed 200 the factor is 2: a second on the TVC covers two seconds of the song, so its notes
  // line up with the lanes above.
  const double unit = tvc::kUnitSeconds * speed_factor;
  std::size_t pair = 0;
  for (const auto& g : fit.groups) {
    const double begin = starts[pair];
    // The next pair's start is the note's end, and for a group with a gap that next pair is the
    // gap itself, so the silence is not drawn as part of the note.
    const double end = pair + 1 < starts.size() ? starts[pair + 1] : last_end;
    if (g.note != kRestNote) out.push_back({{origin + begin * unit, origin + end * unit}, g.note});
    // Keeps step with durations: groups with gaps 0, 10 and 0 begin at pairs 0, 1 and 3. Rests are
    // not drawn but still move the position on.
    pair += g.gap != 0 ? 2 : 1;
  }
  return out;
}

// A mark below the TVC's notes: a change of the log, or a rest the timing left out.
struct Mark {
  std::uint64_t tick;
  // One of the names change_kind gives; it picks the colour and is written out as data-kind.
  std::string kind;
  std::string text;
};

// The rests the timing left out, which the fit counts without a line in the log: a gap
// between two tones that no rest of the TVC's plays, neither the gap after the first
// tone's last group nor a rest group before the next tone.
std::vector<Mark> rests_left_out(const MadeMelody& m) {
  const Fit& fit = m.outcome.fit;
  const std::vector<Tone>& tones = m.outcome.voice.tones;
  std::set<std::uint64_t> rest_after, rest_before;  // by the tone's start, by the next tone's
  for (std::size_t j = 0; j < fit.groups.size(); ++j) {
    if (fit.groups[j].note == kRestNote) rest_before.insert(fit.group_ticks[j]);
    else if (fit.groups[j].gap != 0) rest_after.insert(fit.group_ticks[j]);
  }
  std::vector<Mark> out;
  // Written as k + 1 < size because size() - 1 would wrap round to a huge number when there are no
  // tones.
  for (std::size_t k = 0; k + 1 < tones.size(); ++k) {
    const Tone& t = tones[k];
    const std::uint64_t next = tones[k + 1].start;
    // Tones that touch or overlap have no rest between them, and a rest the TVC does play needs no
    // mark.
    if (t.end >= next || rest_after.contains(t.start) || rest_before.contains(next)) continue;
    // The song's time is turned into playing time: 0.03 seconds of the song at speed 200 are 15
    // ms.
    const double ms = (m.tempo->seconds(next) - m.tempo->seconds(t.end)) * 100 / m.speed * 1000;
    out.push_back({t.end, "rest", "a rest of " + trimmed_number(ms) + " ms left out: shorter than a TVC unit"});
  }
  return out;
}

std::vector<Mark> marks_of(const MadeMelody& m) {
  std::vector<Mark> marks;
  // A rest can be in the log already; its tick is remembered so that it does not get a second
  // mark.
  std::set<std::uint64_t> logged_rests;
  for (const Change& c : m.changes) {
    marks.push_back({c.tick, change_kind(c), c.text});
    if (c.kind == ChangeKind::rest) logged_rests.insert(c.tick);
  }
  for (Mark& r : rests_left_out(m))
    if (!logged_rests.contains(r.tick)) marks.push_back(std::move(r));
  // Stable, so that at one tick the log's entries stay in their order and come before the rests
  // added here.
  std::stable_sort(marks.begin(), marks.end(), [](const Mark& a, const Mark& b) { return a.tick < b.tick; });
  return marks;
}

struct Lane {
  const Part* part;
  std::string label;
  std::string kind;  // "chosen", "runner-up", "drums" or ""
  double height;
  int low, high;             // keys
  // Runs parallel to part->notes: draw_lane reads both with one index.
  std::vector<Span> times;   // of each note, in seconds
};

std::string lane_label(const MadeMelody& m, const Part& p) {
  const std::string name = track_name(m.smf.tracks[p.track]);
  return std::to_string(p.track + 1) + "/" + std::to_string(p.channel + 1) + (name.empty() ? "" : " " + name);
}

std::vector<Lane> lanes_of(const MadeMelody& m) {
  std::vector<Lane> lanes;
  for (const Part& p : m.parts) {
    // The key range starts inside out, 127 down to 0, so the first note sets both ends. A part
    // without notes would keep it that way.
    Lane lane{&p, lane_label(m, p), "", kLane, 127, 0, {}};
    // Compared by address, so the choice must point into m.parts. This test comes first, so a drum
    // part that was chosen is drawn as chosen. The lane shows the whole part, even when only some
    // bars were taken.
    if (&p == m.choice.part) {
      lane.kind = "chosen";
      lane.height = kChosenLane;
    } else if (&p == m.choice.runner_up) {
      lane.kind = "runner-up";
    } else if (p.channel == kDrumChannel) {
      lane.kind = "drums";
    }
    for (const Note& n : p.notes) {
      lane.low = std::min(lane.low, n.key);
      lane.high = std::max(lane.high, n.key);
      lane.times.push_back({m.tempo->seconds(n.start), m.tempo->seconds(n.end)});
    }
    lanes.push_back(std::move(lane));
  }
  return lanes;
}

class Picture {
 public:
  // rows_ is set up from song_seconds(), which reads lanes_ and played_. Members are initialised
  // in the order of their declaration, so rows_ has to stay declared after those two.
  Picture(const MadeMelody& m, const std::string& title)
      : m_(m), title_(title), lanes_(lanes_of(m)), marks_(marks_of(m)), played_(played_notes(m, m.speed / 100)), rows_(song_seconds()) {
    last_bar_ = song_bars(m.smf, *m.metre);
    tvc_low_ = 127;
    tvc_high_ = 0;
    for (const Played& p : played_) {
      tvc_low_ = std::min(tvc_low_, p.key);
      tvc_high_ = std::max(tvc_high_, p.key);
    }
    // With nothing played the range is still inside out; a single key in its place keeps the
    // height and the positions sensible.
    if (tvc_low_ > tvc_high_) tvc_low_ = tvc_high_ = 60;
    lanes_height_ = 0;
    for (const Lane& l : lanes_) lanes_height_ += l.height;
    // The minimum of 36 holds 12 semitones of 3 each; a range from 60 to 79 has 20 and makes the
    // band 60 high.
    tvc_height_ = std::max(kMinTvcHeight, (tvc_high_ - tvc_low_ + 1) * kTvcKey);
  }

  std::string svg() const {
    const std::size_t rows = rows_.rows();
    const double width = kLabelWidth + rows_.row_width() + kRightMargin;
    const double height = kHeading + rows * row_height();
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + num(width) + "\" height=\"" + num(height) +
           "\" viewBox=\"0 0 " + num(width) + " " + num(height) +
           "\" font-family=\"sans-serif\" font-size=\"10\" style=\"background:#fff\">\n";
    out += "<title>" + xml_escaped(title_) + "</title>\n";
    out += "<text class=\"heading\" x=\"8\" y=\"16\" font-size=\"13\" font-weight=\"bold\">" + xml_escaped(title_) +
           "</text>\n";
    out += "<text class=\"choice\" x=\"8\" y=\"34\">" + xml_escaped(choice_text()) + "</text>\n";
    draw_legend(out, width);
    for (std::size_t r = 0; r < rows; ++r) draw_row(out, r);
    out += "</svg>\n";
    return out;
  }

 private:
  // Looks at the lanes and the played notes alike, because the TVC's last note can end later than
  // the song's. Without notes it is 0.
  double song_seconds() const {
    double end = 0;
    for (const Lane& lane : lanes_)
      for (const Span& t : lane.times) end = std::max(end, t.end);
    for (const Played& p : played_) end = std::max(end, p.time.end);
    return end;
  }

  // Has to add up the same heights that draw_row steps through, or neighbouring rows would
  // overlap.
  double row_height() const { return kBarAxis + lanes_height_ + kGapBeforeTvc + tvc_height_ + kRowGap; }
  double x(double within_row) const { return kLabelWidth + within_row; }

  std::string choice_text() const {
    const Part& p = *m_.choice.part;
    const std::string name = track_name(m_.smf.tracks[p.track]);
    return "taken: track " + std::to_string(p.track + 1) + (name.empty() ? "" : " \"" + name + "\"") +
           ", channel " + std::to_string(p.channel + 1) + " (" + m_.reason + ")";
  }

  // What the marks' colours stand for, at the top right.
  static void draw_legend(std::string& out, double width) {
    static const std::pair<const char*, const char*> kKinds[] = {
        {"chord", "chord note dropped"}, {"under", "note under a held one left out"}, {"cut", "cut"},
        {"fold", "folded into range"},   {"split", "split"},                           {"rest", "rest left out"},
        {"run", "note of a fast run left out"}, {"zero", "DURATION 0"}};
    // The entries start 790 from the right margin, and their steps add up to about 736. A new
    // entry or a longer text needs that figure checked again.
    double x = width - kRightMargin - 790;
    for (const auto& [kind, text] : kKinds) {
      out += "<circle cx=\"" + num(x) + "\" cy=\"13\" r=\"3\" fill=\"" + colour_of(kind) + "\"/>";
      out += "<text class=\"legend\" x=\"" + num(x + 6) + "\" y=\"16\">" + text + "</text>\n";
      // The width of a text is estimated at 5.2 for each character, as nothing here can measure
      // it: "cut" moves on by 27.6.
      x += 12 + 5.2 * static_cast<double>(std::string_view(text).size());
    }
  }

  void draw_row(std::string& out, std::size_t row) const {
    // The group is shifted down to its row, so all heights inside it count from the top of the
    // row.
    out += "<g class=\"row\" data-row=\"" + std::to_string(row + 1) + "\" transform=\"translate(0," +
           num(kHeading + row * row_height()) + ")\">\n";
    draw_bars(out, row);
    double top = kBarAxis;
    for (const Lane& lane : lanes_) {
      draw_lane(out, lane, row, top);
      top += lane.height;
    }
    top += kGapBeforeTvc;
    draw_tvc(out, row, top);
    out += "</g>\n";
  }

  void draw_bars(std::string& out, std::size_t row) const {
    const Metre& metre = *m_.metre;
    const TempoMap& tempo = *m_.tempo;
    // Every bar gets its line; a number only every so many bars, when bars are narrow.
    std::uint64_t bar = row == 0 ? 1 : metre.bar_at(first_tick_at(rows_.row_start(row)));
    if (bar > 1) --bar;  // that before may begin a rounding error short of the row
    const double bottom = kBarAxis + lanes_height_ + kGapBeforeTvc + tvc_height_;
    for (; bar <= last_bar_; ++bar) {
      const double at = tempo.seconds(metre.bar_start(bar));
      // Bars only move forwards in time, so the first one past this row ends the loop, while one
      // that begins in an earlier row is just skipped.
      if (rows_.row_of(at) > row) break;
      if (rows_.row_of(at) < row) continue;
      const double width = (tempo.seconds(metre.bar_start(bar + 1)) - at) * rows_.pixels_per_second();
      const std::uint64_t every = label_every(width);
      const double bx = x(rows_.x_in_row(at));
      out += "<line class=\"bar-line\" x1=\"" + num(bx) + "\" y1=\"" + num(kBarAxis - 4) + "\" x2=\"" + num(bx) +
             "\" y2=\"" + num(bottom) + "\" stroke=\"#ddd\" stroke-width=\"0.5\"/>\n";
      // Counting from bar 1 keeps the numbers regular: with every at 4, bars 1, 5 and 9 get
      // theirs.
      if ((bar - 1) % every == 0)
        out += "<text class=\"bar\" x=\"" + num(bx + 2) + "\" y=\"" + num(kBarAxis - 5) + "\">" + std::to_string(bar) +
               "</text>\n";
    }
  }

  // Doubles the step until the numbers stand far enough apart: bars 6 wide give 6, 12, then 24, so
  // every fourth is numbered. The upper limit ends the loop for bars of no width.
  static std::uint64_t label_every(double bar_width) {
    std::uint64_t every = 1;
    while (bar_width * static_cast<double>(every) < kMinBarLabelSpacing && every < (1u << 20)) every *= 2;
    return every;
  }

  // The first tick at or after a time: found by halving, as the tempo map runs forwards only.
  std::uint64_t first_tick_at(double seconds) const {
    // Doubling finds an upper end whose time is not before the one sought, and the search then
    // halves between the two. The limit on high keeps the doubling from overflowing.
    std::uint64_t low = 0, high = 1;
    while (m_.tempo->seconds(high) < seconds && high < (1ull << 62)) high *= 2;
    while (low < high) {
      const std::uint64_t mid = low + (high - low) / 2;
      // A tick that is too early is ruled out together with all before it; one that is late enough
      // may be the answer itself, so it stays in the range.
      if (m_.tempo->seconds(mid) < seconds) low = mid + 1;
      else high = mid;
    }
    return low;
  }

  void draw_lane(std::string& out, const Lane& lane, std::size_t row, double top) const {
    const Part& p = *lane.part;
    const bool chosen = lane.kind == "chosen";
    const char* fill = chosen ? "#c0392b" : lane.kind == "runner-up" ? "#2a6fdb" : "#555";
    const char* opacity = lane.kind == "drums" ? "0.2" : chosen ? "1" : "0.55";
    out += "<g class=\"lane" + (lane.kind.empty() ? "" : " " + lane.kind) + "\" data-track=\"" +
           std::to_string(p.track + 1) + "\" data-channel=\"" + std::to_string(p.channel + 1) + "\">\n";
    if (chosen)
      out += "<rect class=\"lane-band\" x=\"" + num(x(0)) + "\" y=\"" + num(top) + "\" width=\"" +
             num(rows_.row_width()) + "\" height=\"" + num(lane.height) + "\" fill=\"#fbeeec\"/>\n";
    std::string label = lane.label;
    if (chosen) label = "\u25B6 " + label;
    if (lane.kind == "runner-up") label += " (runner-up)";
    out += "<text class=\"lane-label\" x=\"" + num(kLabelWidth - 6) + "\" y=\"" + num(top + lane.height / 2 + 3.5) +
           "\" text-anchor=\"end\"" + (chosen ? " font-weight=\"bold\"" : "") +
           (lane.kind == "drums" ? " fill=\"#999\"" : "") + ">" + xml_escaped(label) +
           (chosen ? "<title>" + xml_escaped("taken: " + m_.reason) + "</title>" : "") + "</text>\n";
    // At least 1, so that a part on a single key does not divide by zero below.
    const double keys = std::max(1, lane.high - lane.low);
    const double note_height = chosen ? 3 : 2;
    for (std::size_t k = 0; k < p.notes.size(); ++k) {
      if (!crosses(lane.times[k], row)) continue;
      // The highest key lies at the top of the lane and the lowest at the bottom, with a margin of
      // 1. In the chosen lane, 24 high, with keys 60 to 72, key 66 sits 1 + 6 / 12 * 19 = 10.5
      // below the top.
      const double y = top + 1 + (lane.high - p.notes[k].key) / keys * (lane.height - 2 - note_height);
      // A note that runs over the end of a row comes in several pieces, and each row draws only
      // its own.
      for (const auto& piece : rows_.pieces(lane.times[k].start, lane.times[k].end)) {
        if (piece.row != row) continue;
        // The least width of 0.5 keeps very short notes visible.
        out += "<rect class=\"part-note\" x=\"" + num(x(piece.x)) + "\" y=\"" + num(y) + "\" width=\"" +
               num(std::max(piece.width, 0.5)) + "\" height=\"" + num(note_height) + "\" fill=\"" + fill +
               "\" fill-opacity=\"" + opacity + "\"/>\n";
      }
    }
    out += "</g>\n";
  }

  // A quick test before the pieces are worked out. It counts the rows of both ends, so a note that
  // only touches a row passes and the check of each piece decides.
  bool crosses(const Span& span, std::size_t row) const {
    return rows_.row_of(span.start) <= row && rows_.row_of(span.end) >= row;
  }

  void draw_tvc(std::string& out, std::size_t row, double top) const {
    out += "<text class=\"lane-label\" x=\"" + num(kLabelWidth - 6) + "\" y=\"" + num(top + tvc_height_ / 2 + 3.5) +
           "\" text-anchor=\"end\" font-weight=\"bold\">the TVC plays</text>\n";
    out += "<rect class=\"tvc-band\" x=\"" + num(x(0)) + "\" y=\"" + num(top) + "\" width=\"" +
           num(rows_.row_width()) + "\" height=\"" + num(tvc_height_) + "\" fill=\"#f4f4f4\"/>\n";
    for (const Played& p : played_) {
      if (!crosses(p.time, row)) continue;
      // The last term centres the notes when the band is taller than they need: a single key in
      // the minimum height of 36 is moved down by (36 - 3) / 2 = 16.5.
      const double y = top + (tvc_high_ - p.key) * kTvcKey + (tvc_height_ - (tvc_high_ - tvc_low_ + 1) * kTvcKey) / 2;
      for (const auto& piece : rows_.pieces(p.time.start, p.time.end)) {
        if (piece.row != row) continue;
        out += "<rect class=\"tvc-note\" data-key=\"" + std::to_string(p.key) + "\" x=\"" + num(x(piece.x)) +
               "\" y=\"" + num(y) + "\" width=\"" + num(std::max(piece.width, 0.5)) + "\" height=\"" + num(kTvcKey) +
               "\" fill=\"#c0392b\"><title>" + tvc::note_name(p.key) + "</title></rect>\n";
      }
    }
    for (const Mark& c : marks_) {
      const double at = m_.tempo->seconds(c.tick);
      // A mark is a single moment, so it belongs to one row and is not cut into pieces.
      if (rows_.row_of(at) != row) continue;
      const double cx = x(rows_.x_in_row(at));
      const std::string& kind = c.kind;
      // The kind goes in unescaped because it is one of the fixed names of this file; the change's
      // text is escaped.
      out += "<g class=\"change\" data-kind=\"" + kind + "\"><title>" + xml_escaped(m_.metre->at(c.tick) + ": " + c.text) +
             "</title><line x1=\"" + num(cx) + "\" y1=\"" + num(top - 3) + "\" x2=\"" + num(cx) + "\" y2=\"" +
             num(top + tvc_height_) + "\" stroke=\"" + colour_of(kind) + "\" stroke-width=\"1\"/>" +
             "<circle cx=\"" + num(cx) + "\" cy=\"" + num(top - 3) + "\" r=\"2\" fill=\"" + colour_of(kind) +
             "\"/></g>\n";
    }
  }

  // The kind "zero" has no line of its own and takes the grey at the end, as would a name not
  // listed here. A new kind needs its colour here and its entry in draw_legend.
  static const char* colour_of(const std::string& kind) {
    if (kind == "chord") return "#e67e22";
    if (kind == "under") return "#d35400";
    if (kind == "cut") return "#8e44ad";
    if (kind == "fold") return "#16a085";
    if (kind == "split") return "#2980b9";
    if (kind == "rest") return "#27ae60";
    if (kind == "run") return "#c0392b";
    return "#7f8c8d";
  }

  // Held by reference, and the lanes point into its parts, so the melody must outlive the picture.
  const MadeMelody& m_;
  std::string title_;
  std::vector<Lane> lanes_;
  std::vector<Mark> marks_;
  std::vector<Played> played_;
  tvc::TimeRows rows_;
  std::uint64_t last_bar_;
  int tvc_low_, tvc_high_;
  double lanes_height_, tvc_height_;
};

}  // namespace

std::string change_kind(const Change& change) {
  switch (change.kind) {
    case ChangeKind::chord: return "chord";
    case ChangeKind::under: return "under";
    case ChangeKind::cut: return "cut";
    case ChangeKind::fold: return "fold";
    case ChangeKind::split: return "split";
    case ChangeKind::zero: return "zero";
    case ChangeKind::rest: return "rest";
    case ChangeKind::run: return "run";
  }
  // Reached only by a value outside the enumerators listed above; it gives a drawable name instead
  // of running off the end.
  return "zero";
}

// The picture lives only for this call, and what is returned is text that no longer depends on the
// melody. The title can hold markup characters, since svg() escapes it.
std::string song_picture(const MadeMelody& melody, const std::string& title) {
  return Picture(melody, title).svg();
}

}  // namespace tvcmelody
