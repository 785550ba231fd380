// A time line in rows: where a moment stands, and a span cut at each row it crosses.
#include <gtest/gtest.h>

#include <vector>

#include "time_rows.h"

namespace {

struct SpanCase {
  const char* name;
  double start, end;
  std::vector<tvc::TimeRows::Piece> pieces;  // rows of 30 s at 40 pixels a second, 100 s long
};

void PrintTo(const SpanCase& c, std::ostream* os) { *os << c.name; }

class Pieces : public testing::TestWithParam<SpanCase> {};

TEST_P(Pieces, CutAtEveryRowCrossed) {
  const tvc::TimeRows rows(100);
  ASSERT_EQ(rows.rows(), 4u);
  const std::vector<tvc::TimeRows::Piece> got = rows.pieces(GetParam().start, GetParam().end);
  ASSERT_EQ(got.size(), GetParam().pieces.size());
  for (std::size_t k = 0; k < got.size(); ++k) {
    EXPECT_EQ(got[k].row, GetParam().pieces[k].row) << k;
    EXPECT_NEAR(got[k].x, GetParam().pieces[k].x, 1e-6) << k;
    EXPECT_NEAR(got[k].width, GetParam().pieces[k].width, 1e-6) << k;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Spans, Pieces,
    testing::Values(SpanCase{"WithinARow", 1, 2.5, {{0, 40, 60}}},
                    SpanCase{"AcrossOneBoundary", 29, 31, {{0, 1160, 40}, {1, 0, 40}}},
                    SpanCase{"AcrossTwo", 20, 70, {{0, 800, 400}, {1, 0, 1200}, {2, 0, 400}}},
                    SpanCase{"StartingOnABoundary", 30, 31, {{1, 0, 40}}},
                    SpanCase{"EndingOnABoundary", 29, 30, {{0, 1160, 40}}},
                    // 30 s a rounding error short, as 32-bit x87 arithmetic gives it
                    SpanCase{"StartingJustShortOfABoundary", 30 - 1e-12, 31, {{1, 0, 40}}},
                    SpanCase{"NoLength", 45, 45, {{1, 600, 0}}},
                    SpanCase{"PastTheEndCutAtTheLastRow", 95, 125, {{3, 200, 1000}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TimeRows, AShortOrEmptyTimeLineIsOneRow) {
  EXPECT_EQ(tvc::TimeRows(0).rows(), 1u);
  EXPECT_EQ(tvc::TimeRows(30).rows(), 1u);
  EXPECT_EQ(tvc::TimeRows(30.5).rows(), 2u);
  EXPECT_EQ(tvc::TimeRows(12, 12, 100).row_width(), 1200);
  EXPECT_EQ(tvc::TimeRows(1e30).rows(), tvc::TimeRows::kMostRows);  // a damaged file's note ages away
}

}  // namespace
