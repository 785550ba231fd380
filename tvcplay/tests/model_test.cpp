// The rendering against the TVC model: tone frequency, band limit, length, volume, silence.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fixture.h"
#include "render.h"
#include "sound_probe.h"

namespace {

using tvcplay::test::amplitude_at;
using tvcplay::test::rms;
using tvcplay::test::zero_crossing_frequency;

constexpr int kRate = 44100;

tvcplay::Timeline timeline_of(const std::string& data_line) {
  return tvcplay::listing_timeline(tvc::parse_listing(tvctest::listing({data_line})));
}

// The first SOUND's lead in the program of this one data line.
double lead_of(const std::string& data_line) {
  return tvc::first_sound_lead(tvc::parse_listing(tvctest::listing({data_line})).lines.size());
}

std::vector<std::int16_t> render_all(const tvcplay::Timeline& timeline) {
  std::vector<std::int16_t> samples;
  tvcplay::render(timeline, [&](std::span<const std::int16_t> block) { samples.insert(samples.end(), block.begin(), block.end()); });
  return samples;
}

// Samples of a one-pair rendering from the start of its VOLUME 8 segment, 1 unit in:
// the first pair's VOLUME 4 statement ends at the first interrupt.
std::span<const std::int16_t> loud_part(const std::vector<std::int16_t>& samples) {
  const auto begin = static_cast<std::size_t>(std::llround(1 * 0.020096 * kRate));
  return std::span<const std::int16_t>(samples).subspan(begin);
}

class ToneOfOnePair : public testing::TestWithParam<int> {};

TEST_P(ToneOfOnePair, HasTheTvcFrequency) {
  const int pitch = GetParam();
  const auto samples = render_all(timeline_of("300 data " + std::to_string(pitch) + ",255,-1,-1"));
  const double expected = 195312.5 / (4096 - pitch);
  EXPECT_NEAR(zero_crossing_frequency(loud_part(samples), kRate), expected, expected * 0.005);
}

TEST_P(ToneOfOnePair, HoldsNoAliasOfHarmonicsAboveNyquist) {
  const int pitch = GetParam();
  const double f = 195312.5 / (4096 - pitch);
  int k = 1;
  while (k * f < kRate / 2.0) k += 2;
  if (k * f >= kRate) GTEST_SKIP() << "the first harmonic above Nyquist folds below 0 Hz";
  const auto samples = render_all(timeline_of("300 data " + std::to_string(pitch) + ",255,-1,-1"));
  const auto part = loud_part(samples);
  const double fundamental = amplitude_at(part, f, kRate);
  // A naive square holds harmonic k at 1/k of the fundamental, folded to rate - k f.
  EXPECT_LT(amplitude_at(part, kRate - k * f, kRate), fundamental / 1000) << "harmonic " << k;
  EXPECT_GT(fundamental, 1000);
}

// Low (47.7 Hz), middle C, A4, the highest note (B7), and a tone with no harmonic below Nyquist.
INSTANTIATE_TEST_SUITE_P(Codes, ToneOfOnePair, testing::Values(0, 110, 3349, 3652, 3800, 4047, 4080));

struct LengthCase {
  const char* name;
  const char* data_line;
  // by the player: 1 unit at VOLUME 4, 1 at 6, I - 1 at 8; the last pair I at 8; the
  // first pair none at 4
  long long units;
  friend void PrintTo(const LengthCase& c, std::ostream* os) { *os << c.data_line; }
};

class RenderedLength : public testing::TestWithParam<LengthCase> {};

TEST_P(RenderedLength, IsTheModelsUnitsToTheSample) {
  const tvcplay::Timeline timeline = timeline_of(GetParam().data_line);
  EXPECT_EQ(timeline.total_units, GetParam().units);
  // and the fraction of a unit the first SOUND sounds before the whole units
  const double sound_units =
      static_cast<double>(GetParam().units) + (timeline.sounds.empty() ? 0.0 : lead_of(GetParam().data_line));
  const auto samples = render_all(timeline);
  EXPECT_EQ(static_cast<long long>(samples.size()), std::llround(sound_units * 0.020096 * kRate));
}

INSTANTIATE_TEST_SUITE_P(
    Listings, RenderedLength,
    testing::Values(LengthCase{"Empty", "300 data -1,-1", 0},
                    LengthCase{"LastPairWhole", "300 data 3349,10,-1,-1", 0 + 1 + 10},
                    LengthCase{"FollowedPairLosesAUnit", "300 data 3349,10,3431,10,-1,-1", (0 + 1 + 9) + (1 + 1 + 10)},
                    LengthCase{"DurationZero", "300 data 3349,0,-1,-1", 0 + 1 + 0},
                    LengthCase{"ShortPairs", "300 data 3349,1,3349,0,-1,-1", (0 + 1 + 0) + (1 + 1 + 0)},
                    LengthCase{"RestPairs", "300 data 3349,2,4095,3,-1,-1", (0 + 1 + 1) + (1 + 1 + 3)},
                    LengthCase{"Longest", "300 data 110,255,-1,-1", 0 + 1 + 255},
                    LengthCase{"ManyPairs", "300 data 3349,7,4095,0,3349,7,4095,0,3349,7,4095,0,3349,7,4095,0,-1,-1",
                               4 * (1 + 1 + 6) + 4 * (1 + 1 + 0) - 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Rest, RendersSilence) {
  const auto samples = render_all(timeline_of("300 data 4095,50,-1,-1"));
  ASSERT_EQ(samples.size(), static_cast<std::size_t>(std::llround((51 + lead_of("300 data 4095,50,-1,-1")) * 0.020096 * kRate)));
  for (std::int16_t s : samples) ASSERT_EQ(s, 0);
}

TEST(Volume, IsLinearAcrossThePlayersThreeStatements) {
  // After a first pair of 3 units and the lead, so that the VOLUME 4 statement sounds its unit.
  const std::string line = "300 data 4095,3,3349,20,-1,-1";
  const auto samples = render_all(timeline_of(line));
  const double start = 3 + lead_of(line);
  const auto unit = [&](int u) { return static_cast<std::size_t>(std::llround((start + u) * 0.020096 * kRate)); };
  const std::span<const std::int16_t> all(samples);
  // Five whole periods of PITCH 3349 (168.7 samples) inside each segment, away from its edges.
  const std::size_t periods = 843;
  const double v4 = rms(all.subspan(unit(0) + 20, periods));
  const double v6 = rms(all.subspan(unit(1) + 20, periods));
  const double v8 = rms(all.subspan(unit(5), periods));
  EXPECT_NEAR(v4 / v8, 4.0 / 8.0, 0.05);
  EXPECT_NEAR(v6 / v8, 6.0 / 8.0, 0.05);
  EXPECT_GT(v8, 32767 * 0.8 * 8 / 15 * 0.9);  // VOLUME 15 is near full scale
}

TEST(Timeline, CountsNotesAndRestsAndPlacesThem) {
  const tvcplay::Timeline timeline = timeline_of("300 data 3349,4,4095,2,3431,28,4095,0,-1,-1");
  EXPECT_EQ(timeline.notes, 2);
  EXPECT_EQ(timeline.rests, 2);
  ASSERT_EQ(timeline.sounds.size(), 4u);
  EXPECT_EQ(timeline.sounds[1].start_units, 4);   // the first pair: 0 + 1 + 3
  EXPECT_EQ(timeline.sounds[2].start_units, 7);   // 1 + 1 + 1
  EXPECT_EQ(timeline.sounds[3].start_units, 36);  // 1 + 1 + 27
  EXPECT_EQ(timeline.total_units, 38);            // the last pair whole: 1 + 1 + 0
}

// The first SOUND starts between two interrupts and sounds at VOLUME 4 until the next,
// a fraction of a unit that RUN's work decides; its pair's whole units follow. A pair after one of I = 0 or
// 1 starts late and its VOLUME 4 statement is as much shorter; after DURATION 0 that
// time is silent, after DURATION 1 the loudest statement sounds on through it.
TEST(Timeline, FirstSoundHalfAUnitAtVolumeFourAndLateStartsAfterShortPairs) {
  const std::string line = "300 data 3349,4,3431,0,3503,1,3537,4,-1,-1";
  const tvcplay::Timeline timeline = timeline_of(line);
  const double lead = lead_of(line);
  EXPECT_GT(lead, 0.0);
  EXPECT_LT(lead, 1.0);
  ASSERT_EQ(timeline.sounds.size(), 4u);
  EXPECT_EQ(timeline.sounds[0].units, 4);
  EXPECT_EQ(timeline.sounds[1].start_units, 4);
  EXPECT_DOUBLE_EQ(timeline.sounds[1].start(), 4 + lead);
  EXPECT_DOUBLE_EQ(timeline.sounds[2].start(), 6 + lead + 0.53);
  EXPECT_DOUBLE_EQ(timeline.sounds[3].start(), 8 + lead + 0.53);
  EXPECT_DOUBLE_EQ(timeline.sound_units, 4 + 2 + 2 + 6 + lead);
  ASSERT_EQ(timeline.segments.size(), 12u);
  EXPECT_EQ(timeline.segments[0].volume, 4);
  EXPECT_DOUBLE_EQ(timeline.segments[0].units, lead);
  EXPECT_EQ(timeline.segments[5].volume, 0);  // after DURATION 0
  EXPECT_DOUBLE_EQ(timeline.segments[5].units, 0.53);
  EXPECT_DOUBLE_EQ(timeline.segments[6].units, 1 - 0.53);
  EXPECT_EQ(timeline.segments[8].volume, 8);  // DURATION 1 sounds on
  EXPECT_DOUBLE_EQ(timeline.segments[8].units, 0.53);
  const auto samples = render_all(timeline);
  EXPECT_EQ(static_cast<long long>(samples.size()), std::llround((14 + lead) * 0.020096 * kRate));
  const auto at = [&](double units) { return static_cast<std::size_t>(std::llround(units * 0.020096 * kRate)); };
  const std::span<const std::int16_t> all(samples);
  // Sound from the first sample on, at VOLUME 4 against VOLUME 8 after it; silence
  // after DURATION 0 until the late pair begins.
  EXPECT_NEAR(rms(all.subspan(2, at(lead) - 4)) / rms(all.subspan(at(2) + 20, 843)), 4.0 / 8.0, 0.08);
  EXPECT_EQ(rms(all.subspan(at(6 + lead) + 5, at(6.53 + lead) - at(6 + lead) - 10)), 0.0);
  EXPECT_GT(rms(all.subspan(at(6.53 + lead) + 5, 300)), 1000);
}

}  // namespace
