#include "time_rows.h"

#include <algorithm>
#include <cmath>

namespace tvc {

namespace {

// A moment this close to a row's start stands at it: a bar line on the boundary computed
// a rounding error short (as 32-bit x87 arithmetic does) belongs to the next row.
constexpr double kSameMoment = 1e-9;

// Whole rows for a time, 1 to kMostRows whatever the time (no length, none at all).
std::size_t rows_for(double rows) {
  if (rows >= static_cast<double>(TimeRows::kMostRows)) return TimeRows::kMostRows;
  return rows >= 1 ? static_cast<std::size_t>(rows) : 1;
}

}  // namespace

TimeRows::TimeRows(double total_seconds, double row_seconds, double pixels_per_second)
    : row_seconds_(row_seconds),
      pixels_per_second_(pixels_per_second),
      rows_(rows_for(std::ceil(total_seconds / row_seconds))) {}

std::size_t TimeRows::row_of(double seconds) const {
  if (seconds <= 0) return 0;
  const double row = seconds / row_seconds_ + kSameMoment;
  return row < static_cast<double>(rows_ - 1) ? static_cast<std::size_t>(row) : rows_ - 1;
}

double TimeRows::x_in_row(double seconds) const {
  return std::max(0.0, seconds - row_start(row_of(seconds))) * pixels_per_second_;
}

std::vector<TimeRows::Piece> TimeRows::pieces(double start, double end) const {
  std::vector<Piece> out;
  std::size_t row = row_of(start);
  double from = start;
  for (;;) {
    const double row_end = row_start(row + 1);
    const bool last = row + 1 == rows_ || end <= row_end + kSameMoment * row_seconds_;
    const double to = std::min(end, row_end);
    out.push_back({row, std::max(0.0, from - row_start(row)) * pixels_per_second_,
                   std::max(0.0, to - from) * pixels_per_second_});
    if (last) return out;
    from = row_end;
    ++row;
  }
}

}  // namespace tvc
