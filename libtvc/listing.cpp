/*
 * Reads a listing strictly, line by line, into numbered lines and pitch and duration pairs, and
 * writes such a listing from note groups. Parsing checks the encoding, then the fixed player
 * lines, then the data lines, whose entries feed one PairReader that keeps its state from line to
 * line; the first mistake throws a ListingError. Writing and DataLineCounter share one rule for
 * where a line ends, so the counter finds the sizes of the data lines without building their text.
 */
#include "listing.h"

#include "read_file.h"
#include "tvc_model.h"

#include <array>
#include <optional>

namespace tvc {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kDataWord = " data ";
constexpr int kEndMark = -1;
constexpr int kMaxPitch = 4095;
constexpr int kMaxDuration = 255;

// A number of 0 or less means that the error belongs to no line, and the message stays as it is.
std::string with_line(int file_line, const std::string& message) {
  if (file_line <= 0) return message;
  return "line " + std::to_string(file_line) + ": " + message;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Hands out the lines of the file one by one, each checked for its CR LF and its bytes,
// so that the first wrong line is the one reported whatever is wrong with it.
class LineCursor {
 public:
  explicit LineCursor(std::string_view bytes) : rest_(bytes) {}

  // The next line without its CR LF, or nothing at the end of the file.
  std::optional<std::string_view> next() {
    if (rest_.empty()) return std::nullopt;
    // Counted before the checks, so that an error in this line carries its own number, from 1.
    ++file_line_;
    const std::size_t end = rest_.find_first_of("\r\n");
    if (end == std::string_view::npos) fail("the file ends without CR LF after the last line");
    if (rest_[end] == '\n') fail("bare LF: every line must end with CR LF");
    // A CR as the file's last byte ends up here too: substr then gives one character, which
    // differs from CR LF.
    if (rest_.substr(end, 2) != kLineEnd) fail("bare CR: every line must end with CR LF");
    const std::string_view line = rest_.substr(0, end);
    rest_.remove_prefix(end + kLineEnd.size());
    check_bytes(line);
    return line;
  }

  int file_line() const { return file_line_; }
  bool at_end() const { return rest_.empty(); }
  // Names the line last handed out. At the end of the file next() does not count on, so the errors
  // found there name the last line.
  [[noreturn]] void fail(const std::string& message) const { throw ListingError(file_line_, message); }

 private:
  void check_bytes(std::string_view line) const {
    for (std::size_t i = 0; i < line.size(); ++i) {
      // Unsigned, so that bytes from 0x80 up are reported as 128 to 255 and not as negative
      // numbers. A tab is refused as well.
      const auto byte = static_cast<unsigned char>(line[i]);
      if (byte < 0x20 || byte > 0x7E)
        fail("byte " + std::to_string(byte) + " at column " + std::to_string(i + 1) +
             " is not printable ASCII");
    }
    if (line.size() > kMaxLineLength)
      fail("the line has " + std::to_string(line.size()) + " characters; TVC BASIC takes at most " +
           std::to_string(kMaxLineLength));
  }

  // A view into the caller's bytes, which must outlive the cursor and the lines it hands out.
  std::string_view rest_;
  int file_line_ = 0;
};

// The BASIC line number at the head of a line; what follows it is left in `line`.
int take_line_number(std::string_view& line, const LineCursor& cursor) {
  std::size_t digits = 0;
  while (digits < line.size() && is_digit(line[digits])) ++digits;
  if (digits == 0) cursor.fail("the line has no line number (TVC BASIC would take it as a direct command)");
  // A lone "0" passes this check and is refused below as line number 0.
  if (digits > 1 && line[0] == '0') cursor.fail("the line number has a leading zero");
  const std::string_view text = line.substr(0, digits);
  line.remove_prefix(digits);
  // The digit count is tested first, so that std::stoi sees at most four digits and cannot
  // overflow.
  if (digits > 4 || std::stoi(std::string(text)) > kMaxLineNumber)
    cursor.fail("line number " + std::string(text) + " is over " + std::to_string(kMaxLineNumber) +
                ", the highest TVC BASIC takes");
  const int number = std::stoi(std::string(text));
  if (number < 1) cursor.fail("line number 0: TVC BASIC numbers lines from 1");
  return number;
}

// One DATA entry: an optional '-' and digits.
int parse_entry(std::string_view entry, const LineCursor& cursor) {
  if (entry.empty()) cursor.fail("an empty DATA entry");
  const bool negative = entry.front() == '-';
  const std::string_view digits = negative ? entry.substr(1) : entry;
  // A lone "-" leaves no digits and is malformed, as is an entry with a space in it.
  bool well_formed = !digits.empty();
  for (char c : digits) well_formed = well_formed && is_digit(c);
  if (!well_formed) cursor.fail("malformed DATA entry \"" + std::string(entry) + "\": expected an integer");
  // Five digits at most keep std::stoi within int; PairReader checks the real ranges, which differ
  // for pitch and duration.
  if (digits.size() > 5) cursor.fail("DATA entry " + std::string(entry) + " is out of range");
  const int value = std::stoi(std::string(digits));
  return negative ? -value : value;
}

// Takes the entries as READ G,I does: a pitch, then its duration, until the end pair.
class PairReader {
 public:
  explicit PairReader(std::vector<Pair>& pairs) : pairs_(pairs) {}

  // Called once per entry, in file order. For 3000,20,-1,-1 the 3000 is held, the 20 stores the
  // pair (3000, 20), the first -1 is held as a pitch and the second sets ended_. The end pair
  // itself is not stored.
  void take(int value, const LineCursor& cursor) {
    if (ended_) cursor.fail("DATA after the end pair -1,-1");
    if (!has_pitch_) {
      has_pitch_ = true;
      pitch_ = value;
      // A pair may be split over two lines; it is recorded under the line of its pitch.
      pitch_line_ = cursor.file_line();
      if (value != kEndMark && (value < 0 || value > kMaxPitch))
        cursor.fail("pitch " + std::to_string(value) + " is out of range 0..4095");
      return;
    }
    has_pitch_ = false;
    if (pitch_ == kEndMark) {
      if (value != kEndMark) cursor.fail("the end pair must be -1,-1, not -1," + std::to_string(value));
      ended_ = true;
      return;
    }
    if (value < 0 || value > kMaxDuration)
      cursor.fail("duration " + std::to_string(value) + " is out of range 0..255");
    pairs_.push_back({pitch_, value, pitch_line_});
  }

  bool ended() const { return ended_; }
  bool half_pair() const { return has_pitch_; }

 private:
  std::vector<Pair>& pairs_;
  bool has_pitch_ = false;
  int pitch_ = 0;
  int pitch_line_ = 0;
  bool ended_ = false;
};

void read_player_lines(LineCursor& cursor, Listing& listing) {
  for (std::string_view expected : kPlayerLines) {
    const std::optional<std::string_view> line = cursor.next();
    if (!line || *line != expected) {
      // The number comes from the lines stored so far, not from the cursor: if the file ends after
      // three lines the cursor still says 3, while the missing line is 4.
      throw ListingError(static_cast<int>(listing.lines.size()) + 1,
                         "expected the player line \"" + std::string(expected) + "\"" +
                             (line ? ", found \"" + std::string(*line) + "\"" : ", the file ends"));
    }
    std::string_view rest = *line;
    const int number = take_line_number(rest, cursor);
    listing.lines.push_back({cursor.file_line(), number, std::string(*line)});
  }
}

void read_data_line(std::string_view line, LineCursor& cursor, PairReader& reader, Listing& listing) {
  if (reader.ended()) cursor.fail("a line after the end pair -1,-1");
  std::string_view rest = line;
  const int number = take_line_number(rest, cursor);
  // Player lines are stored one for one, so this count means that no data line has been stored
  // yet.
  const bool first = listing.lines.size() == kPlayerLines.size();
  if (first && number != kFirstDataLine)
    cursor.fail("the first data line must be " + std::to_string(kFirstDataLine) + " (the player does RESTORE " +
                std::to_string(kFirstDataLine) + "), not " + std::to_string(number));
  // Any higher number will do; the step the writer uses is not required.
  if (!first && number <= listing.lines.back().number)
    cursor.fail("line number " + std::to_string(number) + " does not follow " +
                std::to_string(listing.lines.back().number) + ": line numbers must rise");
  if (rest.substr(0, kDataWord.size()) != kDataWord)
    cursor.fail("expected \"" + std::to_string(number) + " data \" and the entries");
  rest.remove_prefix(kDataWord.size());
  listing.lines.push_back({cursor.file_line(), number, std::string(line)});
  // Without a comma substr takes all that remains, and the loop ends after it. A trailing comma
  // leaves an empty entry, which parse_entry refuses.
  while (true) {
    const std::size_t comma = rest.find(',');
    reader.take(parse_entry(rest.substr(0, comma), cursor), cursor);
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
}

// An editor's other encodings, named as such: their bytes would first fail as a bare CR
// or an unprintable byte, which says nothing of the cause.
void check_encoding(std::string_view bytes) {
  const auto starts = [&](std::string_view mark) { return bytes.substr(0, mark.size()) == mark; };
  // Without a mark, UTF-16 shows itself by exactly one zero among the first two bytes, as in '1'
  // followed by 0 or 0 followed by '1'.
  const bool utf16 = starts("\xFF\xFE") || starts("\xFE\xFF") ||
                     (bytes.size() >= 2 && (bytes[0] == '\0') != (bytes[1] == '\0'));
  if (utf16) throw ListingError(1, "the listing is saved as UTF-16 text: TVC BASIC reads plain ASCII, save it as that");
  if (starts("\xEF\xBB\xBF"))
    throw ListingError(1, "the listing is saved as UTF-8 with a byte-order mark: save it as plain ASCII, without one");
}

}  // namespace

ListingError::ListingError(int file_line, const std::string& message)
    : std::runtime_error(with_line(file_line, message)), file_line_(file_line) {}

Listing parse_listing(std::string_view bytes) {
  Listing listing;
  check_encoding(bytes);
  LineCursor cursor(bytes);
  read_player_lines(cursor, listing);
  // Holds a reference to listing.pairs and fills it while the lines are read.
  PairReader reader(listing.pairs);
  while (const std::optional<std::string_view> line = cursor.next())
    read_data_line(*line, cursor, reader, listing);
  // The order of these three checks matters: without data lines, or with half a pair, the end pair
  // is missing too, and the last message would hide the cause.
  if (listing.lines.size() == kPlayerLines.size())
    cursor.fail("no data lines: the listing ends after the player lines");
  if (reader.half_pair()) cursor.fail("the data ends after a pitch: the pair is cut in half");
  if (!reader.ended()) cursor.fail("the data ends without the end pair -1,-1");
  return listing;
}

int listed_pitch_code(int note) {
  // Asked for every group of every listing measured: the codes are worked out once.
  static const std::array<int, kHighestNote + 1> codes = [] {
    std::array<int, kHighestNote + 1> table{};
    for (int n = 0; n <= kHighestNote; ++n)
      table[static_cast<std::size_t>(n)] = n >= kLowestNote ? pitch_for_note(n) : kRestPitch;
    return table;
  }();
  return note >= 0 && note <= kHighestNote ? codes[static_cast<std::size_t>(note)] : kRestPitch;
}

namespace {

// A data line ends once it is longer than this (see listing_layout.h).
constexpr std::size_t kLineRoom = TVCLINEROOM;
constexpr int kGroupsPerLine = TVCLINEGROUPS;
constexpr int kLineStep = TVCLINESTEP;
constexpr std::string_view kEndPair = "-1,-1";

// After the groups_on_line-th group of a line of these characters: whether a comma and
// another group follow on it, or the line ends.
bool line_goes_on(int groups_on_line, std::size_t characters) {
  // Tested after a group is added, so a line may run past kLineRoom by part of a group. At exactly
  // kLineRoom characters it still goes on.
  return groups_on_line < kGroupsPerLine && characters <= kLineRoom;
}

// Ticks become durations by whole division by 5: ticks 120 and gap 10 give the pitch, 24, the rest
// pitch, 2. Without a gap there is no rest pair.
std::string group_entries(const NoteGroup& g) {
  std::string e = std::to_string(listed_pitch_code(g.note)) + "," + std::to_string(g.ticks / 5);
  if (g.gap != 0) e += "," + std::to_string(kRestPitch) + "," + std::to_string(g.gap / 5);
  return e;
}

// What std::to_string writes for v, counted.
std::size_t decimal_characters(int v) {
  // Starts with the first digit and any sign: -12 starts at 2 and one division makes it 3.
  // Negating as unsigned also holds for the lowest int.
  std::size_t n = v < 0 ? 2 : 1;
  for (unsigned u = v < 0 ? 0u - static_cast<unsigned>(v) : static_cast<unsigned>(v); u >= 10; u /= 10) ++n;
  return n;
}

// group_entries(g).size(), counted.
std::size_t group_entries_characters(const NoteGroup& g) {
  std::size_t n = decimal_characters(listed_pitch_code(g.note)) + 1 + decimal_characters(g.ticks / 5);
  if (g.gap != 0) n += 1 + decimal_characters(kRestPitch) + 1 + decimal_characters(g.gap / 5);
  return n;
}

// The line's number and " data ".
std::size_t line_start_characters(int number) { return decimal_characters(number) + kDataWord.size(); }

}  // namespace

std::string listing_text(const std::vector<NoteGroup>& groups) {
  std::string out;
  for (std::string_view line : kPlayerLines) out.append(line).append("\r\n");
  std::string line;
  int number = kFirstDataLine, on_line = 0;
  auto begin_line = [&] {
    line = std::to_string(number) + " data ";
    number += kLineStep;
  };
  for (const NoteGroup& g : groups) {
    if (line.empty()) begin_line();
    line += group_entries(g);
    // The size is tested before the comma is added; DataLineCounter::add keeps the same order.
    if (line_goes_on(++on_line, line.size())) {
      line += ",";
    } else {
      out += line + "\r\n";
      line.clear();
      on_line = 0;
    }
  }
  // An open line already ends in a comma, so the end pair can follow directly. With no groups, or
  // after a line that was just closed, the pair gets a line of its own.
  if (line.empty()) begin_line();
  return out + line + std::string(kEndPair) + "\r\n";
}

// Gives the size of the line this group ended, without its CR LF, or nothing while the line stays
// open.
std::optional<DataLineSize> DataLineCounter::add(const NoteGroup& group) {
  if (groups_on_line_ == 0) characters_ = line_start_characters(number_);
  characters_ += group_entries_characters(group);
  if (line_goes_on(++groups_on_line_, characters_)) {
    ++characters_;  // the comma
    return std::nullopt;
  }
  const DataLineSize ended{number_, characters_};
  number_ += kLineStep;
  groups_on_line_ = 0;
  return ended;
}

DataLineSize DataLineCounter::last_line() const {
  // An open line's count already includes its trailing comma: 30 characters become 35 with the end
  // pair. Nothing is changed, so groups can still be added afterwards.
  const std::size_t before_end_pair = groups_on_line_ == 0 ? line_start_characters(number_) : characters_;
  return {number_, before_end_pair + kEndPair.size()};
}

Listing read_listing(const std::string& path) {
  const std::vector<std::uint8_t> bytes = read_file(path, kMaxListingBytes);
  // The parser works on views into bytes, but the Listing keeps copies of its lines and so
  // outlives them.
  return parse_listing(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::runtime_error in_listing(const std::string& path, const ListingError& error) {
  return std::runtime_error(error.file_line() > 0 ? path + ": " + error.what() : error.what());
}

}  // namespace tvc
