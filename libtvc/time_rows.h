// A time line drawn in rows of a fixed length, as a line of text wraps: a long song reads
// on one screen and prints on paper, a short one stays a single row. tvcplay's piano roll
// and tvcsong's picture wrap by it.
#pragma once

#include <cstddef>
#include <vector>

namespace tvc {

class TimeRows {
 public:
  // About half a minute a row, at a scale that keeps a sixteenth note of a quick song
  // a few pixels wide.
  static constexpr double kRowSeconds = 30;
  static constexpr double kPixelsPerSecond = 40;
  // A damaged file may hold a note hours away: the time line stops after 4 hours of rows.
  static constexpr std::size_t kMostRows = 480;

  // total_seconds from 0; one row at least, kMostRows at most.
  explicit TimeRows(double total_seconds, double row_seconds = kRowSeconds,
                    double pixels_per_second = kPixelsPerSecond);

  std::size_t rows() const { return rows_; }
  double row_seconds() const { return row_seconds_; }
  double pixels_per_second() const { return pixels_per_second_; }
  double row_width() const { return row_seconds_ * pixels_per_second_; }
  // The row a moment stands in; the end of the last row stands in the last row.
  std::size_t row_of(double seconds) const;
  // Pixels from the left edge of the moment's row.
  double x_in_row(double seconds) const;
  double row_start(std::size_t row) const { return static_cast<double>(row) * row_seconds_; }

  // A span from start to end, cut where it crosses into the next row, and at the end of
  // the last row.
  struct Piece {
    std::size_t row;
    double x;      // from the row's left edge
    double width;  // 0 for a span of no length
  };
  std::vector<Piece> pieces(double start, double end) const;

 private:
  double row_seconds_;
  double pixels_per_second_;
  std::size_t rows_;
};

}  // namespace tvc
