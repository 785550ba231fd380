// The note a pitch code sounds, and the piano roll of a long melody in rows.
#include <gtest/gtest.h>

#include <string>

#include "svg.h"
#include "tvc_model.h"

namespace {

TEST(Notes, EveryTableNoteMapsBackToItself) {
  for (int note = tvc::kLowestNote; note <= tvc::kHighestNote; ++note)
    EXPECT_EQ(tvcplay::nearest_midi_note(tvc::pitch_for_note(note)), note);
  EXPECT_EQ(tvcplay::nearest_midi_note(4094), 127);  // far above the highest MIDI note
}

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// 70 s of one note held 2.5 s at a time: three rows of 30 s, the note across each row's
// end drawn in both, the time axis of each row going on from the last.
TEST(PianoRoll, ALongMelodyWrapsIntoRowsOfThirtySeconds) {
  std::vector<tvc::Pair> pairs;
  const int units = static_cast<int>(2.5 / tvc::kUnitSeconds) - 1;  // a pair lasts I + 1 units
  for (int k = 0; k < 28; ++k) pairs.push_back({tvc::pitch_for_note(60), units, 9 + k});
  const tvcplay::Timeline timeline = tvcplay::make_timeline(pairs);
  ASSERT_GT(tvcplay::units_to_seconds(timeline.total_units), 60);
  const std::string svg = tvcplay::piano_roll_svg(timeline, "roll");
  EXPECT_EQ(count(svg, "<g class=\"row\""), 3u);
  EXPECT_EQ(count(svg, "<rect class=\"note\""), 28u + 2u);
  EXPECT_EQ(count(svg, ">0 s</text>"), 1u);
  EXPECT_EQ(count(svg, ">30 s</text>"), 2u);  // the first row's end, the second's start
  EXPECT_EQ(count(svg, ">60 s</text>"), 2u);
}

}  // namespace
