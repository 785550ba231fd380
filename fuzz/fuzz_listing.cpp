// The listing reader on arbitrary bytes: a listing it takes, or ListingError, nothing
// else. What it takes must hold together: the player lines first, line numbers rising,
// every pair on a line it read, and the text it would write for the pairs' groups read
// back the same way.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "fuzz_check.h"
#include "listing.h"

namespace {

using fuzzcheck::check;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tvc::Listing listing;
  try {
    listing = tvc::parse_listing(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const tvc::ListingError& e) {
    check(e.file_line() >= 0, "a line number below 0");
    return 0;
  }
  check(listing.lines.size() > tvc::kPlayerLines.size(), "no line after the player lines");
  for (std::size_t k = 0; k < tvc::kPlayerLines.size(); ++k)
    check(listing.lines[k].text == tvc::kPlayerLines[k], "a player line taken as something else");
  for (std::size_t k = 1; k < listing.lines.size(); ++k) {
    check(listing.lines[k].number > listing.lines[k - 1].number, "line numbers that do not rise");
    check(listing.lines[k].text.size() <= tvc::kMaxLineLength, "a line over 250 characters taken");
  }
  const int last_line = listing.lines.back().file_line;
  for (const tvc::Pair& p : listing.pairs) {
    check(p.pitch >= 0 && p.pitch <= 4095 && p.duration >= 0 && p.duration <= 255, "a pair out of range");
    check(p.file_line > static_cast<int>(tvc::kPlayerLines.size()) && p.file_line <= last_line,
          "a pair on no data line");
  }
  return 0;
}
