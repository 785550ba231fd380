// A song's melody made the whole way, in memory: the part chosen, the section, one voice,
// the range and the timing, with tvcmelody's report on the way. tvcmelody writes the
// melody file from it; tvcsong takes it on to the TVC.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

#include "fit.h"
#include "listing_size.h"
#include "melody.h"
#include "melody_options.h"
#include "parts.h"
#include "role.h"
#include "section.h"
#include "smf.h"
#include "timeline.h"

namespace tvcmelody {

// The converted part: one voice, moved into range and timed.
struct Outcome {
  const Part* part = nullptr;
  int transpose = 0;
  bool transpose_chosen = false;
  int folded = 0;
  Voice voice;
  Fit fit;
};

// Everything the melody was made from and of. Its pointers point into itself, so it
// stays where it was made.
struct MadeMelody {
  MadeMelody(const Smf& smf, std::vector<Part> parts);
  MadeMelody(const MadeMelody&) = delete;
  MadeMelody& operator=(const MadeMelody&) = delete;

  const Smf& smf;
  const std::vector<Part> parts;
  std::vector<Role> roles;  // one for each part
  Choice choice;            // into parts
  std::string reason;       // why the part was taken: choice_reason, or "as asked" for --track, --channel
  std::optional<TempoMap> tempo;
  std::optional<Metre> metre;
  std::optional<Section> section;  // with --bars
  double speed = 100;              // percent, as --speed asks
  std::uint64_t first_bar = 1;     // the melody's first bar: 1, or that of --bars
  std::vector<Change> changes;     // every lossy change, in the order of the song
  Outcome outcome;
  ListingSize listing;                    // of the listing midi2tvc writes from it
  std::optional<std::uint64_t> last_bar;  // the last bar that fits the TVC, when not all do
  tvc::midi::Bytes bytes;  // the file midi2tvc reads
};

// A warning line for each defect of the file read past.
void print_warnings(const Smf& smf, std::ostream& err);

// The melody of the song as tvcmelody makes it, printing its report to out and its
// warnings to err as it goes. Throws what tvcmelody fails with.
std::unique_ptr<const MadeMelody> melody_of(const Smf& smf, const MelodyOptions& options, std::ostream& out,
                                            std::ostream& err);

}  // namespace tvcmelody
