/*
 * Turns the emulator's text output into pair starts and scores those starts against a source
 * melody. read_outcome loads result.txt and has read_ports_log rebuild the pairs from raw port
 * writes, dropping the boot. match_notes then lines up both melodies at their first start, and
 * NoteMatch's figures are computed from the signed errors it leaves. A file that can't be opened
 * gives empty data, not an exception.
 */
#include "emulator.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

namespace tvcemu {

namespace {

struct PortWrite {
  double seconds;
  int port;
  int value;
};

// Each line gets a stream of its own, so std::hex set for port and value never reaches the next
// line. A line that doesn't yield all three fields is dropped.
std::vector<PortWrite> port_writes(const std::string& path) {
  std::ifstream in(path);
  std::vector<PortWrite> writes;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    PortWrite w{};
    fields >> w.seconds >> std::hex >> w.port >> w.value;
    if (fields) writes.push_back(w);
  }
  return writes;
}

}  // namespace

std::vector<PairStart> read_ports_log(const std::string& path) {
  const std::vector<PortWrite> writes = port_writes(path);
  // The clock starts again at RUN: what comes before the last step back is the boot.
  std::size_t from = 0;
  for (std::size_t k = 1; k < writes.size(); ++k)
    if (writes[k].seconds < writes[k - 1].seconds) from = k;
  std::vector<PairStart> pairs;
  for (std::size_t k = from; k < writes.size(); ++k) {
    // Bits 2 to 5 of the value hold the volume: 10h >> 2 is 4, and 13h counts too, as the low two
    // bits are shifted out.
    if (writes[k].port != 0x06 || ((writes[k].value >> 2) & 15) != 4) continue;
    int high = -1, low = -1;
    // The pitch must follow within four writes. The first write to each port wins, in either
    // order.
    for (std::size_t j = k + 1; j < writes.size() && j <= k + 4 && (high < 0 || low < 0); ++j) {
      if (writes[j].port == 0x05 && high < 0) high = writes[j].value & 15;
      if (writes[j].port == 0x04 && low < 0) low = writes[j].value;
    }
    // 0Dh and 15h give 0D15h, pitch code 3349. A start lacking either half is dropped.
    if (high >= 0 && low >= 0) pairs.push_back({writes[k].seconds, high << 8 | low});
  }
  return pairs;
}

std::string Outcome::error_code() const {
  const std::size_t at = result.find("ERROR code ");
  return at == std::string::npos ? "" : result.substr(at + 11, 2);
}

Outcome read_outcome(const std::string& outdir) {
  Outcome outcome;
  std::ifstream in(outdir + "/result.txt");
  std::ostringstream text;
  text << in.rdbuf();
  outcome.result = text.str();
  outcome.pairs = read_ports_log(outdir + "/ports.log");
  return outcome;
}

NoteMatch match_notes(const std::vector<SourceNote>& source, const std::vector<PairStart>& played,
                      double window_seconds) {
  NoteMatch match;
  if (source.empty() || played.empty()) {
    match.missing = source.size();
    return match;
  }
  // Every note and pair of its pitch within the window, the nearest first: a note left
  // out never takes the pair of a later note of its pitch that is farther from it.
  std::map<int, std::vector<std::size_t>> by_pitch;  // pair indices in time order
  for (std::size_t p = 0; p < played.size(); ++p) by_pitch[played[p].pitch].push_back(p);
  // Relies on played being in time order: front() is the zero point, and the binary search below
  // needs ascending times.
  const auto pair_time = [&](std::size_t p) { return played[p].seconds - played.front().seconds; };
  struct Edge {
    double error;
    std::size_t note, pair;
  };
  std::vector<Edge> edges;
  for (std::size_t k = 0; k < source.size(); ++k) {
    const double at = source[k].seconds - source.front().seconds;
    const auto pitch = by_pitch.find(source[k].pitch);
    if (pitch == by_pitch.end()) continue;
    const std::vector<std::size_t>& list = pitch->second;
    auto it = std::lower_bound(list.begin(), list.end(), at - window_seconds,
                               [&](std::size_t p, double t) { return pair_time(p) < t; });
    for (; it != list.end() && pair_time(*it) <= at + window_seconds; ++it) edges.push_back({pair_time(*it) - at, k, *it});
  }
  // With notes of one pitch at 1.00 and 1.10 s and a single pair at 1.09 s, the second note (error
  // -0.01) takes the pair and the first (0.09) goes missing. Equal errors keep source order.
  std::stable_sort(edges.begin(), edges.end(),
                   [](const Edge& a, const Edge& b) { return std::abs(a.error) < std::abs(b.error); });
  std::vector<bool> note_taken(source.size()), pair_taken(played.size());
  std::vector<double> error_of(source.size());
  for (const Edge& e : edges) {
    if (note_taken[e.note] || pair_taken[e.pair]) continue;
    note_taken[e.note] = pair_taken[e.pair] = true;
    error_of[e.note] = e.error;
  }
  // Walking in source order keeps errors and found parallel and makes last() the latest note
  // found, not the last one matched.
  for (std::size_t k = 0; k < source.size(); ++k) {
    if (!note_taken[k]) {
      ++match.missing;
      continue;
    }
    match.errors.push_back(error_of[k]);
    match.found.push_back(k);
  }
  return match;
}

double NoteMatch::rms() const {
  double squares = 0;
  for (double e : errors) squares += e * e;
  return errors.empty() ? 0 : std::sqrt(squares / static_cast<double>(errors.size()));
}

double NoteMatch::largest() const {
  double largest = 0;
  for (double e : errors) largest = std::max(largest, std::abs(e));
  return largest;
}

// Signed, so early and late starts cancel; rms() and largest() don't let them.
double NoteMatch::mean() const {
  double sum = 0;
  for (double e : errors) sum += e;
  return errors.empty() ? 0 : sum / static_cast<double>(errors.size());
}

double NoteMatch::last() const { return errors.empty() ? 0 : errors.back(); }

}  // namespace tvcemu
