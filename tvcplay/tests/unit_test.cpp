// The note a pitch code sounds.
#include <gtest/gtest.h>

#include "svg.h"
#include "tvc_model.h"

namespace {

TEST(Notes, EveryTableNoteMapsBackToItself) {
  for (int note = tvc::kLowestNote; note <= tvc::kHighestNote; ++note)
    EXPECT_EQ(tvcplay::nearest_midi_note(tvc::pitch_for_note(note)), note);
  EXPECT_EQ(tvcplay::nearest_midi_note(4094), 127);  // far above the highest MIDI note
}

}  // namespace
