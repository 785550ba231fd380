// What the emulated TVC of ../shared/tvcemu did with a program: its result line and
// every pair's start as its sound ports saw it, and how those starts meet the notes of
// a source melody. The tests on the emulated TVC and the benchmark's song figures share it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tvcemu {

// A pair of the player lines begins with a SOUND at VOLUME 4: a write to port 06h with
// that volume, then the pitch code's high 4 bits to 05h and its low 8 bits to 04h.
struct PairStart {
  double seconds;  // emulated, from RUN
  int pitch;
};

// The pair starts in a ports.log: time, port and value in hex, one write a line. The
// times count from RUN once it is typed; writes before it (the boot) are left out.
std::vector<PairStart> read_ports_log(const std::string& path);

// What run.sh or run_tape.sh wrote: the first line says PASS, FAIL or TIMEOUT.
struct Outcome {
  std::string result;  // the whole of result.txt
  std::vector<PairStart> pairs;
  bool passed() const { return result.rfind("PASS program ended", 0) == 0; }
  // "06" for out of memory: the code of the first BASIC error, empty for none.
  std::string error_code() const;
};
Outcome read_outcome(const std::string& outdir);

// A note of the source: its start in seconds from the first note's, and the pitch code
// the TVC should play it at.
struct SourceNote {
  double seconds;
  int pitch;
};

// Each source note against a pair of its pitch, times counted from the first note and
// the first pair, within window seconds; each pair answers one note at most, and the
// nearest note and pair are taken first.
struct NoteMatch {
  std::vector<double> errors;     // played minus source, seconds, of the notes found
  std::vector<std::size_t> found;  // their indices in the source
  std::size_t missing = 0;         // notes no pair answers
  double rms() const;
  double largest() const;  // of the absolute errors
  double mean() const;
  double last() const;  // of the last note found
};
NoteMatch match_notes(const std::vector<SourceNote>& source, const std::vector<PairStart>& played,
                      double window_seconds = 0.15);

}  // namespace tvcemu
