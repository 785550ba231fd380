// Reading a listing of the form midi2tvc writes ("tvcsound.txt").
//
// The reader is strict: it accepts exactly what midi2tvc writes and what TVC BASIC
// would load and play, and refuses everything else with the number of the line
// (counted from 1 in the file) that is wrong.
#pragma once

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "file_error.h"
#include "listing_layout.h"
#include "player_lines.h"

namespace tvc {

// The eight player lines at the head of every listing, without their CR LF.
inline constexpr std::array<std::string_view, 8> kPlayerLines{
    TVCPLAYER[0], TVCPLAYER[1], TVCPLAYER[2], TVCPLAYER[3],
    TVCPLAYER[4], TVCPLAYER[5], TVCPLAYER[6], TVCPLAYER[7],
};
inline constexpr int kFirstDataLine = TVCFIRSTLINE;
// TVC BASIC numbers lines 1 to 9999 and takes at most 250 characters on a line.
inline constexpr int kMaxLineNumber = 9999;
inline constexpr std::size_t kMaxLineLength = 250;

// what() reads "line N: message", or the message alone for line 0 (the file itself).
class ListingError : public std::runtime_error {
 public:
  ListingError(int file_line, const std::string& message);
  int file_line() const { return file_line_; }

 private:
  int file_line_;
};

struct ListingLine {
  int file_line;       // 1 for the first line of the file
  int number;          // the BASIC line number
  std::string text;    // the whole line without its CR LF, number included
};

// One DATA pair as the player's READ G,I takes it.
struct Pair {
  int pitch;
  int duration;
  int file_line;  // where the pair's first entry stands
};

struct Listing {
  std::vector<ListingLine> lines;  // every line, the player lines first
  std::vector<Pair> pairs;         // the pairs before the end pair -1,-1
};

// One note group as midi2tvc lists it: the note number, the ticks from its note-on to
// its release, and the ticks from the release to the next note-on.
struct NoteGroup {
  int note;
  int ticks;
  int gap;
};

// The pitch code midi2tvc writes for a note: its equal-tempered code for notes
// kLowestNote to kHighestNote, the rest code for any other.
int listed_pitch_code(int note);

// The listing midi2tvc writes for these groups, byte for byte: the player lines, then
// each group's pitch code and ticks div 5 and, after a gap, the rest pair 4095 and
// gap div 5; data lines from kFirstDataLine in steps of 10 that end after 20 groups or
// once longer than 233 characters (so that the longest group still fits in 250); and
// the end pair -1,-1 on a numbered data line.
std::string listing_text(const std::vector<NoteGroup>& groups);

// One data line of listing_text's layout: its BASIC number and its characters, CR LF
// left out.
struct DataLineSize {
  int number;
  std::size_t characters;
};

// listing_text's data lines counted group by group without their text, for a listing
// that is measured and never written: the same lines, the same characters.
class DataLineCounter {
 public:
  // Lays out the next group; returns the line it ends, when it ends one.
  std::optional<DataLineSize> add(const NoteGroup& group);
  // The last line of the listing of the groups added so far: the open line with the
  // end pair behind it, or a line of its own for the end pair.
  DataLineSize last_line() const;

 private:
  int number_ = kFirstDataLine;  // of the open line, or of the next one
  std::size_t characters_ = 0;   // of the open line, its comma after the last group included
  int groups_on_line_ = 0;       // 0: no line is open
};

// Parses a whole listing. Throws ListingError naming the first wrong line: a line end
// other than CR LF, a byte outside printable ASCII, a line over kMaxLineLength, a player
// line that differs, a data line without "N data " (N without leading zeros, 1 to
// kMaxLineNumber, rising, the first kFirstDataLine), a malformed entry, a pitch outside
// 0..4095 or a duration outside 0..255, a pair cut in half, a missing end pair, or
// anything after it. The end of the data is reported at the file's last line.
Listing parse_listing(std::string_view bytes);
// The most read_listing reads: hundreds of times the longest listing a TVC loads.
inline constexpr std::size_t kMaxListingBytes = 16 << 20;
// Reads and parses a file; a file that cannot be read, or one over kMaxListingBytes,
// throws FileError.
Listing read_listing(const std::string& path);
// The error for a program's message about the listing at path: an error on one of its
// lines names the file too, "PATH: line N: message"; that of the file itself names it already.
std::runtime_error in_listing(const std::string& path, const ListingError& error);

}  // namespace tvc
