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

}  // namespace
