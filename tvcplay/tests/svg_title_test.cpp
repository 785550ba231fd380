// The piano roll's title is XML text a reader shows, whatever bytes the listing's name holds.
#include <gtest/gtest.h>

#include <string>

#include "render.h"
#include "svg.h"

namespace {

// One title and the text expected for it, still in its escaped form, because title_text cuts it
// out of the SVG without decoding entities.
struct TitleCase {
  const char* name;
  std::string title;
  std::string shown;  // the <title> element's text in the SVG
  friend void PrintTo(const TitleCase& c, std::ostream* os) { *os << c.name; }
};

std::string title_text(const std::string& svg) {
  // The 7 is the length of "<title>", so the text starts right after the tag.
  const std::size_t begin = svg.find("<title>") + 7;
  return svg.substr(begin, svg.find("</title>") - begin);
}

class SvgTitle : public testing::TestWithParam<TitleCase> {};

TEST_P(SvgTitle, HoldsOnlyShownCharacters) {
  // A timeline without sounds is enough, since only the title is looked at.
  const tvcplay::Timeline empty = tvcplay::make_timeline({});
  EXPECT_EQ(title_text(tvcplay::piano_roll_svg(empty, GetParam().title)), GetParam().shown);
}

const std::string kReplaced = "\xEF\xBF\xBD";  // U+FFFD

// Each rejected byte gives its own U+FFFD, not each bad sequence: the four bytes of PastUnicode
// give four. Well-formed UTF-8 is also replaced when it encodes a control or a noncharacter, as
// C1Control and NonCharacter show. A byte that cuts a sequence short is still handled itself, so
// the "<" after \xE6\x97 becomes "&lt;". Some literals are split, as in "\x01" "b", because the b
// would otherwise be read as part of the hex escape.
INSTANTIATE_TEST_SUITE_P(
    Titles, SvgTitle,
    testing::Values(
        TitleCase{"Plain", "Piano roll of tvcsound.txt", "Piano roll of tvcsound.txt"},
        TitleCase{"Markup", "a<b>&\"c'", "a&lt;b&gt;&amp;&quot;c'"},
        TitleCase{"Utf8Kept", "F\xC3\xBCr Elise \xC5\x91\xC5\xB1 \xE6\x97\xA5 \xF0\x9D\x84\x9E \xC2\xA0",
                  "F\xC3\xBCr Elise \xC5\x91\xC5\xB1 \xE6\x97\xA5 \xF0\x9D\x84\x9E \xC2\xA0"},
        TitleCase{"Controls", "a\x01" "b\x7F\tc\n", "a" + kReplaced + "b" + kReplaced + kReplaced + "c" + kReplaced},
        TitleCase{"C1Control", "a\xC2\x85" "b", "a" + kReplaced + kReplaced + "b"},
        TitleCase{"Latin1", "\xE9t\xE9", kReplaced + "t" + kReplaced},
        TitleCase{"CutAtTheEnd", "x\xE6\x97", "x" + kReplaced + kReplaced},
        TitleCase{"CutByAnAsciiByte", "\xE6\x97<", kReplaced + kReplaced + "&lt;"},
        TitleCase{"Overlong", "\xC0\xAF\xE0\x80\xAF", kReplaced + kReplaced + kReplaced + kReplaced + kReplaced},
        TitleCase{"Surrogate", "\xED\xA0\x80", kReplaced + kReplaced + kReplaced},
        TitleCase{"NonCharacter", "\xEF\xBF\xBE", kReplaced + kReplaced + kReplaced},
        TitleCase{"PastUnicode", "\xF4\x90\x80\x80", kReplaced + kReplaced + kReplaced + kReplaced},
        TitleCase{"LastCharacters", "\xEF\xBF\xBD\xF4\x8F\xBF\xBF", "\xEF\xBF\xBD\xF4\x8F\xBF\xBF"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
