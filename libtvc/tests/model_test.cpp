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
    bool last;
    int units;
  } cases[] = {{0, false, 2}, {1, false, 2}, {2, false, 3}, {3, false, 4},
               {50, false, 51}, {0, true, 2}, {1, true, 3}, {5, true, 7}};
  for (const auto& c : cases)
    EXPECT_EQ(tvc::pair_units(c.duration, c.last), c.units) << c.duration << (c.last ? " last" : "");
}

}  // namespace
