// Note names and numbers as the programs print them.
#include "text.h"

#include <gtest/gtest.h>

namespace {

// The keys below zero catch division that rounds toward zero: -1 has to fall in the octave under
// key 0, and -12 and -13 stand on the two sides of the next octave's edge.
TEST(NoteName, OctavesCountFromMinusOne) {
  const struct {
    int key;
    const char* name;
  } cases[] = {{60, "C4"}, {61, "C#4"}, {42, "F#2"}, {21, "A0"}, {0, "C-1"}, {107, "B7"},
               {127, "G9"}, {-1, "B-2"}, {-12, "C-2"}, {-13, "B-3"}, {140, "G#10"}};
  for (const auto& c : cases) EXPECT_EQ(tvc::note_name(c.key), c.name) << c.key;
}

// The last row rounds to "1200.00" first, and then loses the zeros after the point but not the two
// before it.
TEST(TrimmedNumber, TwoDecimalsWithoutTrailingZeros) {
  const struct {
    double value;
    const char* text;
  } cases[] = {{0, "0"}, {2, "2"}, {1.5, "1.5"}, {0.333, "0.33"}, {0.005, "0.01"}, {10.0, "10"},
               {100.10, "100.1"}, {-2.25, "-2.25"}, {1199.999, "1200"}};
  for (const auto& c : cases) EXPECT_EQ(tvc::trimmed_number(c.value), c.text) << c.value;
}

}  // namespace
