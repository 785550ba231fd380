/*
 * Draws a timeline as a piano roll by appending SVG text to one string. note_range() fixes the
 * keys shown and Roll derives the geometry from them and from the playing time; the drawing
 * functions take their positions from that one Roll, so keys, axis and notes line up. Each row of
 * time is a group moved down the page, and inside it coordinates start afresh. SVG paints in
 * document order, so the background is written before the notes.
 */
#include "svg.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <utility>

#include "text.h"
#include "time_rows.h"

namespace tvcplay {

using tvc::note_name;
using tvc::trimmed_number;
using tvc::xml_escaped;

namespace {

constexpr double kRowHeight = 8.0;
constexpr double kLeftMargin = 48.0;
constexpr double kRightMargin = 16.0;
constexpr double kTopMargin = 12.0;
constexpr double kBottomMargin = 32.0;
// The roll aims at this width, within a readable scale.
constexpr double kTargetRollWidth = 1200.0;
constexpr double kMinPixelsPerSecond = 20.0;
constexpr double kMaxPixelsPerSecond = 400.0;
constexpr double kMinTickSpacing = 60.0;

// The notes shown: whole octaves from a C to a B around every note played.
std::pair<int, int> note_range(const Timeline& timeline) {
  // Starts with the limits crossed, so that low above high afterwards means no note was found.
  int low = 127, high = 0;
  for (const Sound& sound : timeline.sounds) {
    if (sound.is_rest()) continue;
    const int note = nearest_midi_note(sound.pitch);
    low = std::min(low, note);
    high = std::max(high, note);
  }
  if (low > high) low = high = 60;  // nothing played: one octave from middle C
  // Notes 61 to 74 give 60 to 83. The top may pass the highest MIDI note: 127 gives 131, which
  // just adds empty rows.
  return {low - low % 12, high - high % 12 + 11};
}

// A tick step of 1, 2 or 5 times a power of ten seconds, at least kMinTickSpacing apart.
double tick_step(double pixels_per_second) {
  // At 100 pixels a second a step of 0.5 s is 50 pixels, too narrow, so the result is 1 s. The
  // scale must be above zero, or the loop would not end.
  for (double decade = 0.01;; decade *= 10)
    for (double factor : {1.0, 2.0, 5.0})
      if (decade * factor * pixels_per_second >= kMinTickSpacing) return decade * factor;
}

// The roll's geometry: a row of keys for each note, time across in rows of
// tvc::TimeRows; a melody of up to a row's length keeps one row at a readable scale.
class Roll {
 public:
  // The tick step is set in the body because it needs the scale of the finished rows_.
  Roll(const Timeline& timeline, std::pair<int, int> notes)
      : low_(notes.first), high_(notes.second), rows_(time_rows(units_to_seconds(timeline.total_units))) {
    tick_step_ = tick_step(rows_.pixels_per_second());
  }
  double width() const { return kLeftMargin + roll_width() + kRightMargin; }
  double row_height() const { return kTopMargin + keys() * kRowHeight + kBottomMargin; }
  double height() const { return static_cast<double>(rows_.rows()) * row_height(); }
  double roll_width() const { return rows_.row_width(); }
  double roll_bottom() const { return kTopMargin + keys() * kRowHeight; }
  // Within a row: x of a time from the row's start.
  double x(double seconds_in_row) const { return kLeftMargin + seconds_in_row * rows_.pixels_per_second(); }
  // The top of a note's key row.
  double y(int note) const { return kTopMargin + (high_ - note) * kRowHeight; }
  double pixels_per_second() const { return rows_.pixels_per_second(); }
  double tick_seconds() const { return tick_step_; }
  const tvc::TimeRows& rows() const { return rows_; }
  int low() const { return low_; }
  int high() const { return high_; }

 private:
  // A melody longer than kRowSeconds takes the scale and the rows of tvc::TimeRows; a shorter one
  // is fitted to the target width.
  static tvc::TimeRows time_rows(double seconds) {
    if (seconds > tvc::TimeRows::kRowSeconds) return tvc::TimeRows(seconds);
    // 10 s gives 120 pixels a second; 2 s would give 600 and is held at 400. An empty melody takes
    // the largest scale, which avoids a division by zero.
    const double pixels_per_second =
        seconds > 0 ? std::clamp(kTargetRollWidth / seconds, kMinPixelsPerSecond, kMaxPixelsPerSecond)
                    : kMaxPixelsPerSecond;
    // At least one tick step wide, so that even a short melody has a time axis to read.
    const double shown = std::max(seconds, tick_step(pixels_per_second));
    return tvc::TimeRows(shown, shown, pixels_per_second);
  }
  int keys() const { return high_ - low_ + 1; }
  int low_, high_;
  tvc::TimeRows rows_;
  double tick_step_ = 0;
};

// Counts from C, so 61 gives index 1, a black key. The note must not be negative, as the remainder
// is used as an index.
bool is_black_key(int note) {
  constexpr std::array<bool, 12> black{false, true, false, true, false, false, true, false, true, false, true, false};
  return black[static_cast<std::size_t>(note % 12)];
}

void draw_key_rows(std::string& out, const Roll& roll) {
  // Black-key rows as one path, so that the only <rect> elements are the notes.
  out += "<path class=\"black-keys\" fill=\"#f0f0f0\" d=\"";
  // Each black key adds a closed rectangle to the path: move to its top left, go right, down and
  // back left. Writing "h-" before the width relies on the width being positive.
  for (int note = roll.low(); note <= roll.high(); ++note)
    if (is_black_key(note))
      out += "M" + trimmed_number(roll.x(0)) + " " + trimmed_number(roll.y(note)) + "h" +
             trimmed_number(roll.roll_width()) + "v" + trimmed_number(kRowHeight) + "h-" +
             trimmed_number(roll.roll_width()) + "z";
  out += "\"/>\n";
}

void draw_octave_lines(std::string& out, const Roll& roll) {
  for (int note = roll.low(); note <= roll.high(); ++note) {
    if (note % 12 != 0) continue;
    // Higher notes lie further up, so the lower edge of a C row is the border with the B below it,
    // where the octave begins.
    const double bottom = roll.y(note) + kRowHeight;
    out += "<line class=\"octave\" x1=\"" + trimmed_number(roll.x(0)) + "\" y1=\"" + trimmed_number(bottom) +
           "\" x2=\"" + trimmed_number(roll.x(0) + roll.roll_width()) + "\" y2=\"" + trimmed_number(bottom) +
           "\" stroke=\"#999\"/>\n";
    out += "<text class=\"note-name\" x=\"" + trimmed_number(kLeftMargin - 6) + "\" y=\"" + trimmed_number(bottom - 1) +
           "\" text-anchor=\"end\">" + note_name(note) + "</text>\n";
  }
}

// Positions are counted from the row's start, while the labels add row_start and so show the time
// from the start of the melody.
void draw_time_axis(std::string& out, const Roll& roll, std::size_t row) {
  const double bottom = roll.roll_bottom();
  const double row_start = roll.rows().row_start(row);
  out += "<line class=\"time-axis\" x1=\"" + trimmed_number(roll.x(0)) + "\" y1=\"" + trimmed_number(bottom) +
         "\" x2=\"" + trimmed_number(roll.x(0) + roll.roll_width()) + "\" y2=\"" + trimmed_number(bottom) +
         "\" stroke=\"#000\"/>\n";
  const double step = roll.tick_seconds();
  // The small allowance keeps a tick that falls exactly on the right edge from being lost to
  // rounding. Multiplying by i, rather than adding up the step, keeps errors from growing along
  // the axis.
  for (int i = 0; i * step * roll.pixels_per_second() <= roll.roll_width() + 1e-6; ++i) {
    const double x = roll.x(i * step);
    out += "<line class=\"tick\" x1=\"" + trimmed_number(x) + "\" y1=\"" + trimmed_number(bottom) + "\" x2=\"" +
           trimmed_number(x) + "\" y2=\"" + trimmed_number(bottom + 5) + "\" stroke=\"#000\"/>\n";
    out += "<text class=\"time\" x=\"" + trimmed_number(x) + "\" y=\"" + trimmed_number(bottom + 18) +
           "\" text-anchor=\"middle\">" + trimmed_number(row_start + i * step) + " s</text>\n";
  }
}

// Each note in the row, a note that crosses into the next row drawn in both.
void draw_notes(std::string& out, const Roll& roll, const Timeline& timeline, std::size_t row) {
  // Goes through all sounds for each row and keeps the pieces that belong to it. A note split
  // between rows has the same title in both, with the times of the whole note and not of the
  // piece.
  for (const Sound& sound : timeline.sounds) {
    if (sound.is_rest()) continue;
    const int note = nearest_midi_note(sound.pitch);
    const double start = units_to_seconds(sound.start_units);
    const double end = units_to_seconds(sound.start_units + sound.units);
    for (const tvc::TimeRows::Piece& piece : roll.rows().pieces(start, end)) {
      if (piece.row != row) continue;
      // The piece's x leaves out the margin, so it is added here. The bar is 7 high in a row of 8
      // and starts half a pixel down, which leaves a gap between neighbouring keys.
      out += "<rect class=\"note\" x=\"" + trimmed_number(kLeftMargin + piece.x) + "\" y=\"" +
           trimmed_number(roll.y(note) + 0.5) + "\" width=\"" +
           trimmed_number(piece.width) + "\" height=\"" + trimmed_number(kRowHeight - 1) +
           "\" fill=\"#2a6fdb\" stroke=\"#123\" stroke-width=\"0.5\"><title>" + note_name(note) + ", PITCH " +
           std::to_string(sound.pitch) + ", DURATION " + std::to_string(sound.duration) + ", " + trimmed_number(start) +
           " s to " + trimmed_number(end) + " s (line " + std::to_string(sound.file_line) + ")</title></rect>\n";
    }
  }
}

}  // namespace

// Twelve semitones to a doubling of frequency, with 440 Hz as note 69: 880 Hz gives 81, and 450
// Hz, about 0.39 of a semitone up, still gives 69. A frequency of zero or less has no logarithm
// and gives 0.
int nearest_midi_note(int pitch) {
  const double frequency = tvc::pitch_frequency(pitch);
  if (frequency <= 0) return 0;
  const long note = std::lround(69.0 + 12.0 * std::log2(frequency / 440.0));
  return static_cast<int>(std::clamp(note, 0L, 127L));
}

std::string piano_roll_svg(const Timeline& timeline, const std::string& title) {
  const Roll roll(timeline, note_range(timeline));
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + trimmed_number(roll.width()) + "\" height=\"" +
         trimmed_number(roll.height()) + "\" viewBox=\"0 0 " + trimmed_number(roll.width()) + " " +
         trimmed_number(roll.height()) + "\" font-family=\"sans-serif\" font-size=\"10\" style=\"background:#fff\">\n";
  // Escaped because the title carries the listing's file name, which may hold characters that have
  // a meaning in XML.
  out += "<title>" + xml_escaped(title) + "</title>\n";
  // The translation alone tells the rows apart for the keys and octave lines, which are the same
  // in each; the axis and the notes also need the row's number.
  for (std::size_t row = 0; row < roll.rows().rows(); ++row) {
    out += "<g class=\"row\" transform=\"translate(0," + trimmed_number(static_cast<double>(row) * roll.row_height()) +
           ")\">\n";
    draw_key_rows(out, roll);
    draw_octave_lines(out, roll);
    draw_time_axis(out, roll, row);
    draw_notes(out, roll, timeline, row);
    out += "</g>\n";
  }
  out += "</svg>\n";
  return out;
}

}  // namespace tvcplay
