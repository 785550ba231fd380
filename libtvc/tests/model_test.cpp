// The TVC model: pitch codes and the time each pair of the player lines takes.
#include "tvc_model.h"

#include <gtest/gtest.h>

namespace {

TEST(Model, PitchCodesAndTimingOfThePlayerLines) {
  EXPECT_EQ(tvc::pitch_for_note(31), 110);
  EXPECT_EQ(tvc::pitch_for_note(69), 3652);
  EXPECT_EQ(tvc::pitch_for_note(107), 4047);
  EXPECT_DOUBLE_EQ(tvc::pitch_frequency(3652), 195312.5 / 444);
  EXPECT_EQ(tvc::pitch_frequency(tvc::kRestPitch), 0.0);
  const struct {
    int duration;
    bool first, last;
    int units;
  } cases[] = {{0, false, false, 2}, {1, false, false, 2}, {2, false, false, 3}, {3, false, false, 4},
               {50, false, false, 51}, {0, false, true, 2}, {1, false, true, 3}, {5, false, true, 7},
               // The first pair starts between two interrupts: a unit shorter.
               {0, true, false, 1}, {2, true, false, 2}, {4, true, false, 4}, {50, true, false, 50},
               {5, true, true, 6}};
  for (const auto& c : cases)
    EXPECT_EQ(tvc::pair_units(c.duration, {c.first, c.last}), c.units)
        << c.duration << (c.first ? " first" : "") << (c.last ? " last" : "");
}

// After a pair of I = 0 or 1 the next starts as soon as BASIC has read it; the first
// SOUND's lead comes from the program's lines, as measured with a quick-loaded .cas:
// first pairs of I = 4 took 4.212, 4.107, 4.992 and 4.730 units in programs of 9, 49,
// 69 and 169 lines.
TEST(Model, LateStartsAfterShortPairsAndTheFirstSoundsLead) {
  EXPECT_DOUBLE_EQ(tvc::pair_start_delay(0), 0.53);
  EXPECT_DOUBLE_EQ(tvc::pair_start_delay(1), 0.53);
  EXPECT_DOUBLE_EQ(tvc::pair_start_delay(2), 0.0);
  const struct {
    std::size_t lines;
    double lead;
  } measured[] = {{9, 0.212}, {49, 0.107}, {69, 0.992}, {169, 0.730}};
  for (const auto& m : measured) EXPECT_NEAR(tvc::first_sound_lead(m.lines), m.lead, 0.005) << m.lines << " lines";
  // 4 + lead, then 2 (I = 0) and the late start after it, then 3 (I = 2) on its interrupt.
  const std::vector<double> starts = tvc::pair_starts({4, 0, 2, 7}, 0.25);
  ASSERT_EQ(starts.size(), 4u);
  EXPECT_DOUBLE_EQ(starts[0], 0.0);
  EXPECT_DOUBLE_EQ(starts[1], 4.25);
  EXPECT_DOUBLE_EQ(starts[2], 6.25 + 0.53);
  EXPECT_DOUBLE_EQ(starts[3], 9.25);
}

}  // namespace
