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
    if (writes[k].port != 0x06 || ((writes[k].value >> 2) & 15) != 4) continue;
    int high = -1, low = -1;
    for (std::size_t j = k + 1; j < writes.size() && j <= k + 4 && (high < 0 || low < 0); ++j) {
      if (writes[j].port == 0x05 && high < 0) high = writes[j].value & 15;
      if (writes[j].port == 0x04 && low < 0) low = writes[j].value;
    }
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
  // The pairs of each pitch in time order, each taken once.
  struct Candidate {
    double seconds;
    bool taken;
  };
  std::map<int, std::vector<Candidate>> by_pitch;
  for (const PairStart& p : played) by_pitch[p.pitch].push_back({p.seconds - played.front().seconds, false});
  const double origin = source.front().seconds;
  for (std::size_t k = 0; k < source.size(); ++k) {
    const double at = source[k].seconds - origin;
    auto pitch = by_pitch.find(source[k].pitch);
    Candidate* best = nullptr;
    if (pitch != by_pitch.end()) {
      std::vector<Candidate>& list = pitch->second;
      auto it = std::lower_bound(list.begin(), list.end(), at - window_seconds,
                                 [](const Candidate& c, double t) { return c.seconds < t; });
      for (; it != list.end() && it->seconds <= at + window_seconds; ++it)
        if (!it->taken && (!best || std::abs(it->seconds - at) < std::abs(best->seconds - at))) best = &*it;
    }
    if (!best) {
      ++match.missing;
      continue;
    }
    best->taken = true;
    match.errors.push_back(best->seconds - at);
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

double NoteMatch::mean() const {
  double sum = 0;
  for (double e : errors) sum += e;
  return errors.empty() ? 0 : sum / static_cast<double>(errors.size());
}

double NoteMatch::last() const { return errors.empty() ? 0 : errors.back(); }

}  // namespace tvcemu
