// The fuzz target: the whole tool on arbitrary bytes as "song.mid", in memory.
//
// Every input must end with exit status 0 or 100, the console lines and the listing
// that the input's note groups call for, and a listing that is well formed on its own:
// the eight player lines, data lines numbered from 300 in steps of 10, none longer than
// 250 characters, only digits and commas in the entries, and on success the end pair
// last. A failed check aborts, so libFuzzer keeps the input as a crash.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fixture.h"
#include "fuzz_check.h"
#include "listing.h"
#include "in_memory.h"

namespace {

using fuzzcheck::check;
using fuzzcheck::fail;

// What the tool must do with an input, read the way its driver and writer read it.
struct Outcome {
  int status = 0;
  std::string console;
  bool converted = false;  // the listing was created
  std::vector<tvctest::Group> groups;
};

constexpr std::size_t kHeader = 22;
constexpr std::size_t kMaxGroups = 65535;

Outcome expected_outcome(const std::uint8_t* data, std::size_t size) {
  Outcome o;
  std::size_t at = 0;
  auto read = [&](int& v) {
    if (at >= size) return false;
    v = data[at++];
    return true;
  };
  auto failed = [&] {
    o.status = 100;
    return o;
  };
  o.console = "Open: song.mid\r\n";
  if (size < kHeader) return failed();
  at = kHeader;
  o.console += "Looking for track...\r\n";
  int a = 0;
  do {
    if (!read(a)) return failed();
  } while (a != 0x90 && at < size);
  if (at >= size) {
    o.console += "TRACK NOT FOUND!\r\nEnd.\r\n";
    return o;
  }
  o.converted = true;
  for (;;) {
    int note, velocity, ticks, off_note, off_velocity, gap;
    if (!read(note) || !read(velocity) || !read(ticks)) return failed();
    if (note == 0xFF && velocity == 0x2F && ticks == 0) break;
    if (o.groups.size() == kMaxGroups) {
      o.console += "Too many notes: the listing holds the first 65535.\r\n";
      break;
    }
    if (ticks == 0x81) {
      if (!read(ticks)) return failed();
      ticks += 128;
    }
    if (!read(off_note) || !read(off_velocity) || !read(gap)) return failed();
    o.groups.push_back({note, ticks, gap, velocity});
    if (at >= size) break;
  }
  o.console += "End.\r\n";
  return o;
}

bool digits_and_commas(std::string_view s) {
  for (char c : s)
    if ((c < '0' || c > '9') && c != ',') return false;
  return true;
}

// Entries of a data line's body: digits only, none empty, in pairs.
void check_entries(std::string_view body, bool whole_line, const std::string& where) {
  check(digits_and_commas(body), where + ": an entry holds more than digits");
  if (!whole_line) return;
  check(!body.empty() && body.front() != ',' && body.back() != ',' &&
            body.find(",,") == std::string_view::npos,
        where + ": an empty entry");
  std::size_t commas = 0;
  for (char c : body) commas += c == ',';
  check(commas % 2 == 1, where + ": a pair cut in half");
}

// The listing's form, whole (complete) or cut at a write-out.
void check_listing_form(std::string_view text, bool complete) {
  std::vector<std::string_view> lines;
  std::size_t at = 0;
  for (std::size_t end; (end = text.find("\r\n", at)) != std::string_view::npos; at = end + 2)
    lines.push_back(text.substr(at, end - at));
  std::string_view rest = text.substr(at);
  if (!complete && !rest.empty() && rest.back() == '\r') rest.remove_suffix(1);  // cut inside a CR LF
  if (complete) check(rest.empty() && lines.size() > tvc::kPlayerLines.size(), "the listing is cut");
  for (std::size_t k = 0; k < lines.size() + 1; ++k) {
    const bool whole = k < lines.size();
    const std::string_view line = whole ? lines[k] : rest;
    const std::string where = "listing line " + std::to_string(k + 1);
    check(line.find_first_of("\r\n") == std::string_view::npos, where + ": a stray line end");
    check(line.size() <= tvc::kMaxLineLength, where + ": longer than 250 characters");
    if (k < tvc::kPlayerLines.size()) {
      const std::string_view player = tvc::kPlayerLines[k];
      check(whole ? line == player : player.substr(0, line.size()) == line, where + ": not the player line");
      continue;
    }
    const std::string head = std::to_string(tvc::kFirstDataLine + 10 * (k - tvc::kPlayerLines.size())) + " data ";
    if (!whole && line.size() < head.size()) {
      check(head.substr(0, line.size()) == line, where + ": a wrong line head");
      continue;
    }
    check(line.substr(0, head.size()) == head, where + ": not numbered " + head);
    std::string_view body = line.substr(head.size());
    if (complete && k + 1 == lines.size()) {
      check(body.size() >= 5 && body.substr(body.size() - 5) == "-1,-1" && (body.size() == 5 || body[body.size() - 6] == ','),
            where + ": the end pair is not last");
      body.remove_suffix(body.size() == 5 ? 5 : 6);
      if (body.empty()) continue;
    }
    check_entries(body, whole, where);
  }
}

// "Runtime error 100 at $XXXXXXXX", the address again, the caller lines, a blank line.
void check_report(std::string_view report, std::size_t callers) {
  const std::string_view head = "Runtime error 100 at $";
  check(report.substr(0, head.size()) == head, "the report's first line");
  auto hex8 = [](std::string_view s) {
    return s.size() == 8 && s.find_first_not_of("0123456789ABCDEF") == std::string_view::npos;
  };
  const std::string_view at = report.substr(head.size(), 8);
  check(hex8(at) && report.substr(head.size() + 8, 2) == "\r\n", "the report's address");
  std::size_t pos = head.size() + 10, lines = 0;
  while (report.substr(pos, 3) == "  $") {
    check(hex8(report.substr(pos + 3, 8)) && report.substr(pos + 11, 2) == "\r\n", "a report line");
    if (lines++ == 0) check(report.substr(pos + 3, 8) == at, "the report's second line");
    pos += 13;
  }
  check(lines == 1 + callers, "the report's caller lines");
  check(report.substr(pos) == "\r\n", "the report's end");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const midi2tvc::MemoryRun run = midi2tvc::run_in_memory(std::vector<std::uint8_t>(data, data + size), "song.mid");
  const Outcome want = expected_outcome(data, size);
  const std::string_view out(run.console);
  const std::string_view listing(reinterpret_cast<const char*>(run.listing.data()), run.listing.size());
  check(run.status == 0 || run.status == 100, "exit status " + std::to_string(run.status));
  check(run.status == want.status, "exit status " + std::to_string(run.status) + ", not " + std::to_string(want.status));
  check(out.substr(0, want.console.size()) == want.console, "the console lines");
  if (want.status == 0) check(out.size() == want.console.size(), "console output after End.");
  else check_report(out.substr(want.console.size()), want.converted ? 2 : 1);  // the writer's or the driver's
  check(run.listing_written == want.converted, "the listing was created or not wrongly");
  if (!want.converted) return 0;
  check_listing_form(listing, want.status == 0);
  const std::string whole = tvctest::expected_listing(want.groups);
  if (want.status == 0) {
    check(listing == whole, "the listing differs from the melody's");
    // A long melody's data lines run past TVC BASIC's last line number, which midi2tvc
    // writes all the same and the reader refuses, naming the first such line.
    const std::size_t data_lines = static_cast<std::size_t>(std::count(whole.begin(), whole.end(), '\n')) - tvc::kPlayerLines.size();
    const std::size_t last_line = tvc::kFirstDataLine + 10 * (data_lines - 1);
    try {
      tvc::parse_listing(listing);
      check(last_line <= tvc::kMaxLineNumber, "the listing reader takes a line past " + std::to_string(tvc::kMaxLineNumber));
    } catch (const tvc::ListingError& e) {
      const std::string over = "line number " + std::to_string(tvc::kMaxLineNumber + 1) + " is over";
      if (last_line <= tvc::kMaxLineNumber || std::string(e.what()).find(over) == std::string::npos)
        fail(std::string("the listing reader refuses the listing: ") + e.what());
    }
  } else {
    // The writer held everything up to the failed read; only full buffers went out.
    const std::size_t held = whole.size() - 7;  // all but "-1,-1\r\n"
    check(listing == std::string_view(whole).substr(0, held == 0 ? 0 : (held - 1) / 256 * 256),
          "the cut listing is not the melody's whole write-outs");
  }
  return 0;
}
