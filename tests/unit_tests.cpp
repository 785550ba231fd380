// Unit tests of midi2tvc's parts that the end-to-end suite cannot reach precisely.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "midi2tvc.h"
#include "run_program.h"

namespace {

using tvctest::TempDir;

// One row: the name labels the generated test, and argument is what SPLIT must extract from
// command_line.
struct SplitCase {
  const char* name;
  std::string command_line;
  std::string argument;
};

class SplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitTest, TakesArgumentOne) {
  // The extra byte is for the terminating zero, as out is read back as a C string.
  char out[NAMEMAX + 1];
  SPLIT(GetParam().command_line.c_str(), out);
  EXPECT_EQ(std::string(out), GetParam().argument);
}

// The rows pin how quotes behave: each one switches the quoted state and is itself dropped. In
// "my"" song" the doubled quote closes and reopens, so the blank after it still belongs to the
// argument. An empty quoted pair is an argument in its own right, so song.mid after it is not
// taken.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, SplitTest,
    ::testing::Values(
        SplitCase{"plain", "midi2tvc song.mid", "song.mid"},
        SplitCase{"further_arguments_ignored", "midi2tvc a.mid b.mid", "a.mid"},
        SplitCase{"no_argument", "midi2tvc", ""},
        SplitCase{"empty_command_line", "", ""},
        SplitCase{"only_blanks", "  \t ", ""},
        SplitCase{"trailing_blanks", "midi2tvc   \t", ""},
        SplitCase{"tabs_and_control_characters_separate", "midi2tvc\t\x01song.mid\r", "song.mid"},
        SplitCase{"quoted_program_name", "\"C:\\My Tools\\midi2tvc.exe\" song.mid", "song.mid"},
        SplitCase{"quoted_blank", "midi2tvc \"my song.mid\"", "my song.mid"},
        SplitCase{"quote_in_the_middle", "midi2tvc my\" \"song.mid", "my song.mid"},
        SplitCase{"tab_inside_quotes", "midi2tvc \"a\tb\"", "a\tb"},
        SplitCase{"doubled_quote_vanishes", "midi2tvc so\"\"ng.mid", "song.mid"},
        SplitCase{"doubled_quote_keeps_quoted_state", "midi2tvc \"my\"\" song\"", "my song"},
        SplitCase{"two_quotes_alone_are_empty", "midi2tvc \"\" song.mid", ""},
        SplitCase{"unclosed_quote_runs_to_the_end", "midi2tvc \"my song", "my song"},
        SplitCase{"cut_to_255", "midi2tvc " + std::string(300, 'x'), std::string(255, 'x')},
        SplitCase{"quotes_do_not_count_toward_255", "midi2tvc \"" + std::string(256, 'y') + "\"",
                  std::string(255, 'y')}),
    [](const auto& info) { return std::string(info.param.name); });

// Several platform numbers share a code: 32, 145 and 183 all become 5, so a code can't be mapped
// back. 0x10005 keeps only its low 16 bits, which are 5.
TEST(ErrorMapping, WindowsNumbersBecomeCodes) {
  const struct {
    uint32_t platform;
    uint16_t code;
  } cases[] = {
      {2, 2},      {3, 3},     {4, 4},     {5, 5},     {18, 18},     {19, 150},   {21, 152},
      {31, 162},   {32, 5},    {33, 33},   {109, 109}, {112, 101},   {123, 123},  {145, 5},
      {183, 5},    {206, 206}, {0x10005, 5},
      {0x10000, 162},  // 16 bits of zero would report a failure as success
  };
  for (const auto& c : cases) EXPECT_EQ(MAPERR(c.platform), c.code) << "platform error " << c.platform;
}

// The POSIX back end reports its failures as Windows system error numbers.
TEST(PosixErrors, OpeningFailuresAreWindowsNumbers) {
  TempDir dir;
  tvctest::write_file(dir.file("plain"), "x");
  mkdir(dir.file("sub").c_str(), 0755);
  const struct {
    std::string name;
    uint32_t error;
  } cases[] = {
      {dir.file("missing.mid"), 2},
      {dir.file("nodir/missing.mid"), 3},
      {dir.file("plain/below.mid"), 3},
      {dir.file("sub"), 5},
      {dir.file(std::string(300, 'n')), 206},
  };
  // A missing file in an existing directory gives 2, but a missing directory, or a plain file
  // standing in a directory's place, gives 3. Opening a directory itself must fail too, with 5.
  // LASTERROR is read straight after the call it describes.
  for (const auto& c : cases) {
    EXPECT_EQ(PL->OPENREAD(c.name.c_str()), PLINVALID) << c.name;
    EXPECT_EQ(PL->LASTERROR(), c.error) << c.name;
  }
}

TEST(PosixErrors, WritingFailuresAreWindowsNumbers) {
  // With the read end closed, a write to the pipe fails as broken.
  int closed[2];
  ASSERT_EQ(pipe(closed), 0);
  close(closed[0]);
  // Without this the signal would end the test process before WRITE could return. The setting
  // holds for the whole process and isn't restored here.
  signal(SIGPIPE, SIG_IGN);
  uint32_t put = 0;
  EXPECT_FALSE(PL->WRITE((PLHANDLE)(intptr_t)closed[1], "x", 1, &put));
  EXPECT_EQ(PL->LASTERROR(), 109u);
  close(closed[1]);

  // This device opens normally but refuses every write for lack of space, so the full-disk error
  // can be had without filling a disk.
  PLHANDLE full = PL->CREATE("/dev/full");
  ASSERT_NE(full, PLINVALID);
  EXPECT_FALSE(PL->WRITE(full, "x", 1, &put));
  EXPECT_EQ(PL->LASTERROR(), 112u);
  PL->CLOSE(full);
}

// POSIX allows a backslash as an ordinary character in a name, so this open succeeds only if the
// back end translates it.
TEST(PosixNames, BackslashesAreSeparators) {
  TempDir dir;
  mkdir(dir.file("sub").c_str(), 0755);
  tvctest::write_file(dir.file("sub/in.mid"), "x");
  const std::string with_backslash = dir.path() + "\\sub\\in.mid";
  PLHANDLE h = PL->OPENREAD(with_backslash.c_str());
  ASSERT_NE(h, PLINVALID);
  PL->CLOSE(h);
}

// Entry k belongs to MIDI note 31 + k, up to note 107. Note 60 is about 261.63 Hz: 195312.5 /
// 261.63 is about 746.5, and 4096 less that rounds to 3349, the value of SOUND[29]. The literal
// checks at the end don't depend on the formula.
TEST(PitchTable, EveryEntryIsTheEqualTemperedPitchCode) {
  for (int k = 0; k < 77; ++k) {
    const int note = 31 + k;
    const double f = 440.0 * std::pow(2.0, (note - 69) / 12.0);
    EXPECT_EQ(SOUND[k], std::lround(4096.0 - 195312.5 / f)) << "note " << note;
  }
  EXPECT_EQ(SOUND[0], 110);
  EXPECT_EQ(SOUND[29], 3349);
  EXPECT_EQ(SOUND[76], 4047);
}

// Runs STARTUP, with no argument after the program name, before each test and gives each a fresh
// directory. The tests share F, MIDI, INPUT and IORES, so one that provokes a failure sets IORES
// back to 0 before it ends.
class Layer : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "unit_tests";
    char* argv[] = {name, nullptr};
    STARTUP(1, argv);
  }
  TempDir dir;
};

// The listing reaches the disk in blocks of exactly 256 bytes, the rest at closing.
TEST_F(Layer, TextFileWritesOutWholeBlocks) {
  // A full block goes out when the next character arrives, not when it fills: 256 characters leave
  // the file empty until closing, and the 257th sends the first 256.
  const struct {
    int bytes;
    long before_close;
  } cases[] = {{255, 0}, {256, 0}, {257, 256}, {512, 256}, {513, 512}};
  for (const auto& c : cases) {
    const std::string path = dir.file("out" + std::to_string(c.bytes));
    BINDT(&F, path.c_str());
    CREATET(&F);
    ASSERT_EQ(IORES, 0);
    for (int k = 0; k < c.bytes; ++k) WRTC(&F, static_cast<char>('a' + k % 26));
    ASSERT_EQ(IORES, 0);
    EXPECT_EQ(static_cast<long>(tvctest::read_file(path).size()), c.before_close) << c.bytes;
    CLOSET(&F);
    ASSERT_EQ(IORES, 0);
    const std::string written = tvctest::read_file(path);
    ASSERT_EQ(static_cast<int>(written.size()), c.bytes);
    // The last character shows that the tail written at closing is the right one: for 257 bytes,
    // index 256 is 'a' + 22, a 'w'.
    EXPECT_EQ(written[static_cast<size_t>(c.bytes) - 1], static_cast<char>('a' + (c.bytes - 1) % 26));
  }
}

// Covers the edges of both ranges: zero must still give one digit, and the lowest int has no
// positive counterpart in its own type. ENDLN ends the line with CR LF.
TEST_F(Layer, NumbersAreWrittenInDecimalWithoutPadding) {
  const std::string path = dir.file("numbers");
  BINDT(&F, path.c_str());
  CREATET(&F);
  WRTU(&F, 0);
  WRTC(&F, ' ');
  WRTU(&F, 4294967295u);
  WRTC(&F, ' ');
  WRTI(&F, -1);
  WRTC(&F, ' ');
  WRTI(&F, -2147483647 - 1);
  ENDLN(&F);
  CLOSET(&F);
  ASSERT_EQ(IORES, 0);
  EXPECT_EQ(tvctest::read_file(path), "0 4294967295 -1 -2147483648\r\n");
}

TEST_F(Layer, EndTestAsksAfreshAfterEveryRead) {
  // The empty file must report its end before any read.
  for (int n : {0, 1, 3}) {
    const std::string path = dir.file("bytes" + std::to_string(n));
    tvctest::write_file(path, std::string(static_cast<size_t>(n), '\x90'));
    BINDB(&MIDI, path.c_str());
    OPENB(&MIDI, 1);
    ASSERT_EQ(IORES, 0);
    for (int k = 0; k < n; ++k) {
      EXPECT_FALSE(EOFB(&MIDI)) << n << " bytes, after " << k << " reads";
      uint8_t v = 0;
      READB(&MIDI, &v);
      EXPECT_EQ(v, 0x90);
    }
    EXPECT_TRUE(EOFB(&MIDI)) << n << " bytes";
    uint8_t kept = 7;
    READB(&MIDI, &kept);  // past the end: 100, and the variable keeps its value
    EXPECT_EQ(IORES, 100);
    EXPECT_EQ(kept, 7);
    // A failure stays in IORES until cleared, so it is reset here to let the next check see
    // CLOSEB's own result.
    IORES = 0;
    CLOSEB(&MIDI);
    EXPECT_EQ(IORES, 0);
    CLOSEB(&MIDI);  // twice: the file is closed
    EXPECT_EQ(IORES, 103);
    IORES = 0;
  }
}

// The directory exists, so CREATET would normally succeed there. That IORES still holds 2 and no
// file appears shows the call was skipped, not that it failed by itself.
TEST_F(Layer, FirstFailureStaysAndLaterOperationsDoNothing) {
  BINDB(&MIDI, dir.file("missing").c_str());
  OPENB(&MIDI, 1);
  EXPECT_EQ(IORES, 2);
  const std::string path = dir.file("never");
  BINDT(&F, path.c_str());
  CREATET(&F);
  EXPECT_EQ(IORES, 2);
  EXPECT_FALSE(tvctest::file_exists(path));
  IORES = 0;
}

// The final wait takes one line: up to LF, CR LF, or a CR alone, and stops before Ctrl-Z.
TEST_F(Layer, ReadingOneLineTakesExactlyOneLine) {
  // The literal is split after \x1a because c and d are hex digits and would otherwise join the
  // escape. Empty input is no error: IORES must stay 0.
  const struct {
    std::string input;
    std::string left;
  } cases[] = {
      {"abc\ndef", "def"},   {"abc\r\ndef", "def"}, {"abc\rdef", "def"}, {"\n\n", "\n"},
      {"ab\x1a" "cd\n", "\x1a" "cd\n"}, {"", ""},
  };
  for (const auto& c : cases) {
    const std::string path = dir.file("input");
    tvctest::write_file(path, c.input);
    INPUT.H = PL->OPENREAD(path.c_str());
    // Empties the buffer, so that READLN fetches from the new handle and not from what the
    // previous case left over.
    INPUT.POS = INPUT.END = 0;
    READLN(&INPUT);
    EXPECT_EQ(IORES, 0);
    // What READLN fetched but didn't consume lies between POS and END.
    std::string left(reinterpret_cast<const char*>(INPUT.BUF) + INPUT.POS, INPUT.END - INPUT.POS);
    EXPECT_EQ(left, c.left) << c.input;
    PL->CLOSE(INPUT.H);
  }
}

}  // namespace
