// libFuzzer target: any bytes through the reader and, when they are a MIDI file, the
// whole conversion. Only SmfError and std::runtime_error may come out of it.
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "fit.h"
#include "listing_size.h"
#include "melody.h"
#include "parts.h"
#include "smf.h"
#include "timeline.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tvcmelody;
  try {
    const Smf smf = parse_smf(Bytes(data, data + size));
    const std::vector<Part> parts = collect_parts(smf);
    const Part& part = choose_part(smf, parts, {});
    const TempoMap tempo = tempo_map(smf, part.track);
    const Metre metre(smf.division, time_signatures(smf, part.track));
    std::vector<Change> changes;
    Voice voice = one_voice(part.notes, ChordRule::high, smf.division, tempo, changes);
    fit_range(voice.tones, best_octave_shift(voice.tones), changes);
    const Fit fit = fit_time(voice.tones, tempo, 100, changes);
    for (const Change& c : changes) (void)metre.at(c.tick);
    (void)estimate_listing(fit.groups);
    (void)melody_bytes(fit);
  } catch (const SmfError&) {
  } catch (const std::runtime_error&) {
  }
  return 0;
}
