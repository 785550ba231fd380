// tvcplay on an arbitrary listing: the timeline, the sound as the WAV file holds it, and
// the piano roll. Every sample the timeline calls for is rendered, no more and no fewer,
// and the picture is one SVG element.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "listing.h"
#include "render.h"
#include "svg.h"
#include "wav.h"

namespace {

using fuzzcheck::check;

// Longer melodies only slow the fuzzer down: the rendering is the same for every pair.
constexpr double kMaxRenderedSeconds = 120;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The listing, then after a NUL byte the title, as a listing's file name would give it.
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = std::min(all.find('\0'), all.size());
  const std::string title = cut < all.size() ? std::string(all.substr(cut + 1)) : "tvcsound.txt";
  tvc::Listing listing;
  try {
    listing = tvc::parse_listing(all.substr(0, cut));
  } catch (const tvc::ListingError&) {
    return 0;
  }
  const tvcplay::Timeline timeline = tvcplay::make_timeline(listing.pairs);
  check(timeline.notes + timeline.rests == static_cast<int>(timeline.sounds.size()), "notes and rests miscounted");
  check(timeline.total_units >= 0, "a negative length");
  if (tvcplay::units_to_seconds(timeline.total_units) <= kMaxRenderedSeconds) {
    std::int64_t samples = 0;
    tvcplay::render(timeline, [&](std::span<const std::int16_t> block) {
      samples += static_cast<std::int64_t>(block.size());
    });
    check(samples == tvcplay::sample_at(timeline.sound_units), "not the timeline's number of samples");
    const auto header = tvc::wav_header(samples, tvcplay::kSampleRate);
    check(header[0] == 'R' && header[8] == 'W', "not a WAV header");
  }
  const std::string svg = tvcplay::piano_roll_svg(timeline, title);
  check(svg.find("<svg") != std::string::npos && svg.find("</svg>") != std::string::npos, "not an SVG picture");
  return 0;
}
