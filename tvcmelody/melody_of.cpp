/*
 * Carries one song from its parsed tracks to the finished melody bytes, reporting each stage as it
 * goes. melody_of fills a single MadeMelody step by step: parts, roles and the choice, then the
 * tempo and metre seen from the chosen track, the section if bars were asked for, the conversion,
 * and last the listing size and the bytes. Each step reads what earlier ones stored there, so
 * their order is fixed. The report goes to out and the warnings to err; the print helpers only
 * read the results.
 */
#include "melody_of.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "listing.h"
#include "listing_size.h"
#include "tokenise.h"
#include "text.h"
#include "tvc_model.h"

namespace tvcmelody {

namespace {

// Zero gets no sign: 12 gives "+12", 0 gives "0" and -12 gives "-12".
std::string signed_text(int v) { return (v > 0 ? "+" : "") + std::to_string(v); }

using tvc::duration_text;
using tvc::plural;

// Prints in the order given, so melody_of sorts the changes by tick before calling it.
void print_changes(const std::vector<Change>& changes, const Metre& metre, std::ostream& out) {
  for (const Change& c : changes) out << metre.at(c.tick) << ": " << c.text << "\n";
}


// One voice, the range, the timing: every lossy change goes into changes.
Outcome convert_part(const Part& part, const MelodyOptions& o, int division, const TempoMap& tempo, const Metre& metre,
                     std::vector<Change>& changes) {
  Outcome r;
  // Only the address is kept, so the part must live as long as the Outcome; melody_of passes one
  // that the same MadeMelody holds.
  r.part = &part;
  // This comes first because the steps below work on the tones it leaves: the octave shift is
  // judged by the notes that stay, not by chord notes already dropped.
  r.voice = one_voice(part.notes, o.chord, division, tempo, changes);
  // Whether the option is present decides, not its value: --transpose 0 counts as asked for and
  // keeps the search for an octave from running.
  r.transpose_chosen = !o.transpose;
  r.transpose = o.transpose ? *o.transpose : best_octave_shift(r.voice.tones);
  r.folded = fit_range(r.voice.tones, r.transpose, changes);
  r.fit = fit_time(r.voice.tones, tempo, metre, o.speed, changes);
  return r;
}

void print_choice(const Smf& smf, const std::vector<Part>& parts, const Choice& choice, const MelodyOptions& o,
                  std::ostream& out, std::ostream& err) {
  const Part& part = *choice.part;
  const std::string name = track_name(smf.tracks[part.track]);
  // Tracks and channels are stored from 0 and printed from 1. The reason for the choice is added
  // only when neither was asked for.
  out << "melody: track " << part.track + 1 << (name.empty() ? "" : " \"" + name + "\"") << ", channel "
      << part.channel + 1 << ", " << part.notes.size() << " notes"
      << (o.selection.track || o.selection.channel ? "" : " (" + choice_reason(smf, parts, choice) + ")") << "\n";
  if (part.unended > 0)
    err << "warning: " << plural(part.unended, "note has", "notes have") << " no note-off; ended with the track\n";
}

void print_summary(const Outcome& r, const MelodyOptions& o, std::ostream& out) {
  const Fit& f = r.fit;
  const int tones = static_cast<int>(r.voice.tones.size());
  out << "notes in: " << r.part->notes.size() << "\n";
  // A tone makes one note group and each split piece one more: 40 tones with 3 added pieces are
  // reported as 43 note groups.
  out << "notes out: " << tones << " in " << plural(tones + f.pieces_added, "note group", "note groups") << " ("
      << f.pieces_added << " added by splitting " << plural(f.notes_split, "long note", "long notes") << ")\n";
  out << "rests: " << f.gap_rests << " after a note, " << plural(f.rest_groups, "rest group", "rest groups")
      << " for the long ones\n";
  out << "changes: " << dropped_notes_text(r.voice) << ", " << r.voice.notes_cut << " notes cut, "
      << r.folded << " folded, " << f.notes_split << " split, " << f.zero_durations << " rounded to DURATION 0, "
      << f.run_notes_dropped << " notes of fast runs left out; " << r.voice.overlaps_trimmed << " overlaps and "
      << f.short_rests_joined << " rests too short for the TVC left out\n";
  out << "transposition: " << signed_text(r.transpose) << " semitones"
      << (r.transpose_chosen ? " (the octaves that put the most notes into the TVC's range)" : " (--transpose)")
      << "\n";
  out << "time: " << duration_text(f.source_seconds) << " in the source";
  if (o.speed != 100) out << " at " << o.speed << "%";
  // Without groups there is no first sound, so its lead counts as nothing. The lead is in TVC
  // units, like tvc_units, and the sum is turned into seconds once.
  const double lead = f.groups.empty() ? 0.0 : f.first_sound_lead;
  out << ", " << duration_text((f.tvc_units + lead) * tvc::kUnitSeconds) << " on the TVC";
  // A silence under half a TVC unit goes unmentioned, which also hides a rounding remainder of the
  // subtraction melody_of makes for a section.
  if (f.leading_seconds >= tvc::kUnitSeconds / 2)
    out << "; the " << duration_text(f.leading_seconds) << " before the first note left out";
  out << "\n";
}

void print_listing_size(const MadeMelody& m, std::ostream& out, std::ostream& err) {
  const ListingSize& size = m.listing;
  out << "listing: " << size.characters << " characters, data lines " << tvc::kFirstDataLine << " to "
      << size.last_line_number << ", a program of " << size.basic_bytes << " bytes in the TVC's memory\n";
  if (size.groups > size.groups_listed)
    err << "warning: " << size.groups << " note groups, more than midi2tvc lists: it writes the first "
        << size.groups_listed << ", and the listing above is theirs\n";
  if (size.past_last_line())
    err << "warning: the listing's data lines would run to " << size.last_line_number << ", past TVC BASIC's last line "
        << tvc::kMaxLineNumber << ": the TVC cannot load it whole\n";
  if (size.past_memory())
    err << "warning: the program would take " << size.basic_bytes << " bytes, more than the " << tvc::kMaxProgramBytes
        << " that TVC BASIC runs on a TVC 64k\n";
  const std::optional<std::uint64_t>& last = m.last_bar;
  if (!last) return;
  // When even the first bar is too long, last_bar lies before first_bar, and a hint such as --bars
  // 5-4 would be refused by the option's own check.
  if (*last < m.first_bar)
    err << "warning: not even bar " << m.first_bar << " fits whole\n";
  else
    err << "warning: the melody fits up to bar " << *last << ": run again with --bars " << m.first_bar << "-"
        << *last << "\n";
}

}  // namespace

void print_warnings(const Smf& smf, std::ostream& err) {
  for (const SmfWarning& w : smf.warnings) err << "warning: " << w.text() << "\n";
}

// The song is held by reference and must outlive the MadeMelody, while the parts are moved in and
// then const, so pointers to them stay valid.
MadeMelody::MadeMelody(const Smf& smf_, std::vector<Part> parts_) : smf(smf_), parts(std::move(parts_)) {}

std::unique_ptr<const MadeMelody> melody_of(const Smf& smf, const MelodyOptions& o, std::ostream& out,
                                            std::ostream& err) {
  // Made on the heap so that returning it moves only the owning pointer; the addresses that choice
  // and outcome hold do not change.
  auto m = std::make_unique<MadeMelody>(smf, collect_parts(smf));
  m->speed = o.speed;
  m->roles = part_roles(smf, m->parts);
  m->choice = choose_melody(smf, m->parts, m->roles, o.selection);
  m->reason = o.selection.track || o.selection.channel ? "as asked" : choice_reason(smf, m->parts, m->choice);
  const Part& chosen = *m->choice.part;
  print_choice(smf, m->parts, m->choice, o, out, err);
  // Tempo and metre are read from the chosen track's point of view, so the choice has to be made
  // first.
  const TempoMap& tempo = m->tempo.emplace(tempo_map(smf, chosen.track));
  const Metre& metre = m->metre.emplace(smf.division, time_signatures(smf, chosen.track));
  if (o.bars) {
    // section.bars holds the bars really taken, which can end before those asked for; the report
    // and first_bar follow it rather than o.bars.
    const Section& section = m->section.emplace(section_of(chosen, *o.bars, song_bars(smf, metre), metre));
    if (section.cut_short)
      err << "warning: --bars " << o.bars->first << "-" << o.bars->last << ": the song ends in bar "
          << section.bars.last << "; taken to its end\n";
    out << "bars: " << section.bars.first << " to " << section.bars.last << ", "
        << plural(static_cast<int>(section.part.notes.size()), "note", "notes") << "\n";
    m->first_bar = section.bars.first;
  }
  const Part& part = m->section ? m->section->part : chosen;
  // r refers to the stored outcome, so the correction below reaches the summary. For a section
  // that begins 20 seconds into the song, at speed 200, it takes off 10 seconds.
  Outcome& r = m->outcome = convert_part(part, o, smf.division, tempo, metre, m->changes);
  // The silence left out is that from the first bar taken, not from the song's start.
  if (m->section) r.fit.leading_seconds -= tempo.seconds(metre.bar_start(m->section->bars.first)) * 100 / o.speed;
  // Each stage appended its own changes, so the list is still grouped by stage. The stable sort
  // puts it in song order and keeps the stages' order within one tick.
  std::stable_sort(m->changes.begin(), m->changes.end(),
                   [](const Change& a, const Change& b) { return a.tick < b.tick; });
  print_changes(m->changes, metre, out);
  print_summary(r, o, out);
  m->listing = estimate_listing(r.fit.groups);
  // Needs first_bar, which is final only once the section has been taken.
  m->last_bar = last_bar_that_fits(r.fit, metre, m->first_bar);
  print_listing_size(*m, out, err);
  m->bytes = melody_bytes(r.fit);
  return m;
}

}  // namespace tvcmelody
