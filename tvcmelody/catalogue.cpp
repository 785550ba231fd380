/*
 * Prints a readable account of one song: a heading, a table of its parts, its tempo and time
 * signature changes, and the part that would be chosen without options. print_catalogue works out
 * the roles once and gives them to both the table and the choice, so the scores shown are the ones
 * handed to choose_melody. Roles and parts are matched by index, and the table also relies on the
 * parts being in track order.
 */
#include "catalogue.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "instruments.h"
#include "melody.h"
#include "role.h"
#include "text.h"
#include "timeline.h"

namespace tvcmelody {

namespace {

// Needs at least one note, since on an empty vector both iterators would be the end. Notes are
// compared by key alone: keys 60 to 72 end the text with "(60-72)".
std::string range_text(const std::vector<Note>& notes) {
  const auto [low, high] =
      std::minmax_element(notes.begin(), notes.end(), [](const Note& a, const Note& b) { return a.key < b.key; });
  return note_name(low->key) + "-" + note_name(high->key) + " (" + std::to_string(low->key) + "-" +
         std::to_string(high->key) + ")";
}

void print_row(std::ostream& out, const std::string& track, const std::string& channel, const std::string& notes,
               const std::string& range, const std::string& at_once, const std::string& drums,
               const std::string& instrument, const std::string& score, const std::string& why,
               const std::string& name) {
  // The widths are minimums and come to 131 characters with the blanks; a longer field pushes the
  // later columns right. The name is streamed separately, so this buffer does not limit its
  // length.
  char text[256];
  std::snprintf(text, sizeof text, "%5s %7s %6s  %-18s %7s  %-5s  %-26s %5s  %-40s", track.c_str(), channel.c_str(),
                notes.c_str(), range.c_str(), at_once.c_str(), drums.c_str(), instrument.c_str(), score.c_str(),
                why.c_str());
  out << text << " " << name << "\n";
}

// One decimal is kept: 12.34 shows as 12.3.
std::string score_text(double score) {
  char text[16];
  std::snprintf(text, sizeof text, "%.1f", score);
  return text;
}

void print_parts(const Smf& smf, const std::vector<Part>& parts, const std::vector<Role>& roles, std::ostream& out) {
  print_row(out, "track", "channel", "notes", "range", "at once", "drums", "instrument", "score", "why", "name");
  // The parts come in track order: each track's are the next ones.
  std::size_t k = 0;
  // k runs on from track to track and is not reset. With three tracks and parts on tracks 0, 0 and
  // 2, the rows are two for track 1, a dashed one for track 2 and one for track 3. A part out of
  // track order would stop k and hide those after it.
  for (std::size_t t = 0; t < smf.tracks.size(); ++t) {
    const std::string number = std::to_string(t + 1);
    const std::string name = track_name(smf.tracks[t]);
    bool any = false;
    for (; k < parts.size() && parts[k].track == t; ++k) {
      const Part& p = parts[k];
      any = true;
      const bool drums = p.channel == kDrumChannel;
      // Tracks and channels count from 0 inside and from 1 in the table. A drum part shows a dash
      // for its score and "drums" as the reason, whatever its role says.
      print_row(out, number, std::to_string(p.channel + 1), std::to_string(p.notes.size()), range_text(p.notes),
                std::to_string(most_sounding(p.notes)), drums ? "yes" : "no", instrument_text(p.program, drums),
                drums ? "-" : score_text(roles[k].score), drums ? "drums" : roles[k].reason, name);
    }
    if (!any) print_row(out, number, "-", "0", "-", "-", "-", "-", "-", "-", name);
  }
}

// A minute is 60e6 microseconds, so 500000 a quarter gives 120.00 quarter notes a minute.
std::string tempo_text(std::uint32_t microseconds) {
  char text[80];
  std::snprintf(text, sizeof text, "%.2f quarter notes a minute (%u us a quarter)", 60e6 / microseconds, microseconds);
  return text;
}

void print_timeline(const Smf& smf, std::size_t track, const std::string& heading, std::ostream& out) {
  const std::vector<TempoChange> tempi = tempo_changes(smf, track);
  const std::vector<TimeSignature> signatures = time_signatures(smf, track);
  // Built from the same signatures that are printed below, so the positions of tempo and signature
  // changes are counted in one metre.
  const Metre metre(smf.division, signatures);
  out << "\n" << heading << ":\n";
  if (tempi.empty()) out << "  no tempo event: 120 quarter notes a minute throughout\n";
  for (const TempoChange& c : tempi)
    out << "  " << metre.at(c.tick) << ": " << tempo_text(c.microseconds_per_quarter) << "\n";
  for (const TimeSignature& s : signatures)
    out << "  " << metre.at(s.tick) << ": time signature " << s.numerator << "/" << s.denominator << "\n";
}

void print_default_choice(const Smf& smf, const std::vector<Part>& parts, const std::vector<Role>& roles,
                          std::ostream& out) {
  out << "\n";
  try {
    // The empty braces stand for no options given. A runtime_error from the choice becomes a line
    // of the report, so a song with no melody to choose can still be listed.
    const Choice c = choose_melody(smf, parts, roles, {});
    out << "without --track and --channel: track " << c.part->track + 1 << ", channel " << c.part->channel + 1
        << " (" << choice_reason(smf, parts, c) << ")\n";
  } catch (const std::runtime_error& e) {
    out << "without --track and --channel: none, " << e.what() << "\n";
  }
}

}  // namespace

void print_catalogue(const std::string& path, const Smf& smf, const std::vector<Part>& parts, std::ostream& out) {
  out << path << ": format " << smf.format << ", " << smf.tracks.size()
      << (smf.tracks.size() == 1 ? " track, " : " tracks, ");
  // In SMPTE time the quarter note is the tool's own, for counting bars: the file has none.
  if (smf.ticks_per_second > 0)
    out << "SMPTE time of " << tvc::trimmed_number(smf.ticks_per_second) << " ticks a second (bars counted at "
        << smf.division << " ticks a quarter note)\n\n";
  else
    out << smf.division << " ticks per quarter note\n\n";
  const std::vector<Role> roles = part_roles(smf, parts);
  print_parts(smf, parts, roles, out);
  // In format 2 each track is a sequence of its own with its own tempo, so each gets a timeline.
  // The tracks of other formats share one, asked for through track 0.
  if (smf.format == 2) {
    for (std::size_t t = 0; t < smf.tracks.size(); ++t)
      print_timeline(smf, t, "tempo changes of track " + std::to_string(t + 1), out);
  } else {
    print_timeline(smf, 0, "tempo changes", out);
  }
  print_default_choice(smf, parts, roles, out);
}

}  // namespace tvcmelody
