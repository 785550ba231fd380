// One song's figures on the emulated TVC, for bench/songs.py: the note starts the ROM
// played (ports.log) against the source melody tvcmelody was given, against tvcplay's
// timeline of the listing, and the last note against the melody file tvcmelody wrote.
//
//   bench_song_figures SOURCE.mid TRACK CHANNEL TRANSPOSE LISTING PORTS.LOG MELODY.mid
//
// TRACK and CHANNEL count from 1, TRANSPOSE is tvcmelody's. Prints one line of
// name=value figures, times in milliseconds, the timeline's in units.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

#include "emulator.h"
#include "listing.h"
#include "render.h"
#include "source.h"
#include "tvc_model.h"

int main(int argc, char** argv) {
  if (argc != 8) {
    std::cerr << "usage: bench_song_figures SOURCE.mid TRACK CHANNEL TRANSPOSE LISTING PORTS.LOG MELODY.mid\n";
    return 2;
  }
  try {
    const std::vector<tvcemu::SourceNote> source = tvcemu::source_notes(
        argv[1], std::strtoul(argv[2], nullptr, 10) - 1, std::atoi(argv[3]) - 1, std::atoi(argv[4]));
    const std::vector<tvcemu::PairStart> rom = tvcemu::read_ports_log(argv[6]);
    const tvcemu::NoteMatch match = tvcemu::match_notes(source, rom);
    const tvc::Listing listing = tvc::read_listing(argv[5]);
    const tvcplay::Timeline timeline = tvcplay::listing_timeline(listing);
    double farthest = -1;  // no figure when the ROM played another number of pairs
    if (rom.size() == timeline.sounds.size()) {
      farthest = 0;
      for (std::size_t k = 0; k < rom.size(); ++k)
        farthest = std::max(farthest, std::abs((rom[k].seconds - rom[0].seconds) / tvc::kUnitSeconds -
                                               timeline.sounds[k].start()));
    }
    const tvcemu::NoteMatch file = tvcemu::match_notes(tvcemu::source_notes(argv[7], 0, 0, 0), rom);
    std::printf("notes=%zu played=%zu missing=%zu rms=%.2f largest=%.2f mean=%.2f last=%.2f pairs=%zu listed=%zu "
                "timeline=%.3f file_last=%.2f\n",
                source.size(), match.found.size(), match.missing, match.rms() * 1000, match.largest() * 1000,
                match.mean() * 1000, match.last() * 1000, rom.size(), timeline.sounds.size(), farthest,
                file.last() * 1000);
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "bench_song_figures: " << e.what() << "\n";
    return 1;
  }
}
