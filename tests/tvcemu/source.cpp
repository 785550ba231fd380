/*
 * Picks one part of a MIDI file and converts its notes to start seconds and TVC pitch codes, in
 * the form match_notes takes. Keys are fitted to the range before they become codes.
 */
#include "source.h"

#include <stdexcept>

#include "listing.h"
#include "melody.h"
#include "parts.h"
#include "smf.h"
#include "timeline.h"

namespace tvcemu {

std::vector<SourceNote> source_notes(const std::string& path, std::size_t track, int channel, int transpose) {
  const tvcmelody::Smf smf = tvcmelody::read_smf(path);
  const std::vector<tvcmelody::Part> parts = tvcmelody::collect_parts(smf);
  for (const tvcmelody::Part& part : parts) {
    if (part.track != track || part.channel != channel) continue;
    std::vector<tvcmelody::Tone> tones;
    for (const tvcmelody::Note& n : part.notes)
      if (n.key != 0) tones.push_back({n.start, n.end, n.key, n.key});
    std::vector<tvcmelody::Change> changes;
    // The fitted keys are read back from tones; changes only satisfies the call.
    tvcmelody::fit_range(tones, transpose, changes);
    const tvcmelody::TempoMap tempo = tvcmelody::tempo_map(smf, track);
    std::vector<SourceNote> notes;
    for (const tvcmelody::Tone& t : tones) notes.push_back({tempo.seconds(t.start), tvc::listed_pitch_code(t.key)});
    return notes;
  }
  // Reached only when no part matches; a part holding nothing but key 0 returns an empty list. The
  // message counts from 1.
  throw std::runtime_error(path + ": no notes on track " + std::to_string(track + 1) + ", channel " +
                           std::to_string(channel + 1));
}

}  // namespace tvcemu
