/*
 * Turns numbers and names into text for display, and cleans text from outside for two kinds of
 * output. The ASCII path decodes each character to a code point and looks up plain letters for it,
 * falling back to Latin-1 a byte at a time. The XML path never decodes: it checks byte ranges,
 * copies the characters that pass and replaces the other bytes. The two UTF-8 checks are separate,
 * and the XML one is the stricter. No state is kept between calls.
 */
#include "text.h"

#include <cstdio>

namespace tvc {

namespace {

// U+00C0 to U+00FF and U+0100 to U+017F without their accents; ' ' for the signs and for
// the letters written as two.
constexpr std::string_view kLatin1 = "AAAAAA CEEEEIIIIDNOOOOO OUUUUY  aaaaaa ceeeeiiiidnooooo ouuuuy y";
constexpr std::string_view kLatinExtendedA =
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIi  JjKkkLlLlLlLlLlNnNnNnnNnOoOoOo  RrRrRrSsSsSsSsTtTtTt"
    "UuUuUuUuUuUuWwYyYZzZzZzs";
// The lookup uses the code point's offset as the index, so one letter too few or too many would
// shift all those after it.
static_assert(kLatin1.size() == 64 && kLatinExtendedA.size() == 128, "one letter for each code point");

struct TwoLetters {
  long code;
  std::string_view letters;
};
constexpr TwoLetters kTwoLetters[] = {{0xC6, "AE"}, {0xDE, "TH"}, {0xDF, "ss"}, {0xE6, "ae"},  {0xFE, "th"},
                                      {0x132, "IJ"}, {0x133, "ij"}, {0x152, "OE"}, {0x153, "oe"}, {0x1E9E, "SS"}};

// The code point of the UTF-8 sequence at text[i], or -1 when it is not one.
long utf8_at(std::string_view text, std::size_t i, std::size_t& length) {
  const auto b = static_cast<unsigned char>(text[i]);
  // 0x80 to 0xBF only continue a sequence, and 0xC0 and 0xC1 could only begin an overlong one, so
  // these get length 0.
  length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
  if (b >= 0xF5 || length == 0 || i + length > text.size()) return -1;
  // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for 2, 3 or 4 bytes. C5 91 gives 5,
  // then 5 << 6 | 0x11 = 0x151.
  long code = b & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xC0) != 0x80) return -1;
    code = code << 6 | (next & 0x3F);
  }
  return code;
}

// The plain letters of a code point, "" when it has none.
std::string_view plain_letters(long code) {
  // Pairs come first because the one-letter tables hold only a blank at their places, and U+1E9E
  // lies outside both tables.
  for (const TwoLetters& two : kTwoLetters) {
    if (two.code == code) return two.letters;
  }
  std::string_view letter;
  if (code >= 0xC0 && code <= 0xFF) letter = kLatin1.substr(static_cast<std::size_t>(code - 0xC0), 1);
  if (code >= 0x100 && code <= 0x17F) letter = kLatinExtendedA.substr(static_cast<std::size_t>(code - 0x100), 1);
  return letter == " " ? std::string_view() : letter;
}

}  // namespace

std::string plain_ascii(std::string_view text, std::string_view unknown) {
  std::string plain;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = 1;
    long code = static_cast<unsigned char>(text[i]);
    if (code >= 0x80) code = utf8_at(text, i, length);
    // The length must be reset too: a failed decode leaves it at 0, which would stall the loop, or
    // at up to 4, which would skip good text. A lone E9 before "t" becomes "e", and the "t" is
    // kept.
    if (code < 0) code = static_cast<unsigned char>(text[i]), length = 1;  // not UTF-8: Latin-1
    if (code >= 0x20 && code <= 0x7E) {
      plain.push_back(static_cast<char>(code));
    } else {
      const std::string_view letters = plain_letters(code);
      plain += letters.empty() ? unknown : letters;
    }
    i += length;
  }
  return plain;
}

std::string note_name(int key) {
  static const char* const names[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
  // Rounds down for negative keys as well, so the index below stays within 0 to 11: key -1 gives
  // octave -1, index 11, "B-2".
  const int octave = (key >= 0 ? key / 12 : (key - 11) / 12);
  return names[key - octave * 12] + std::to_string(octave - 1);
}

std::string plural(int n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

std::string duration_text(double seconds) {
  char text[32];
  const int minutes = static_cast<int>(seconds / 60);
  // The width of 5 counts the point and both decimals, so 5.99 seconds are padded to "05.99".
  std::snprintf(text, sizeof text, "%d:%05.2f", minutes, seconds - 60.0 * minutes);
  return text;
}

std::string trimmed_number(double value) {
  char text[32];
  // The two decimals put a point in the text of a finite value, and there the stripping of zeros
  // ends: "10.00" becomes "10." and then "10".
  std::snprintf(text, sizeof text, "%.2f", value);
  std::string s = text;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

namespace {

// A position past the end counts as a mismatch, so a sequence cut off by the end of the text is
// refused without reading beyond it.
bool continues(std::string_view text, std::size_t i, unsigned low = 0x80, unsigned high = 0xBF) {
  if (i >= text.size()) return false;
  const auto byte = static_cast<unsigned char>(text[i]);
  return byte >= low && byte <= high;
}

// The length of the UTF-8 sequence at text[at] when it is a character an XML text may hold
// and a reader would show, else 0: no control characters (C0, DEL, C1), no surrogates, no
// overlong forms, nothing past U+10FFFF, neither U+FFFE nor U+FFFF.
std::size_t shown_character_length(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x20 || lead == 0x7F) return 0;
  if (lead < 0x80) return 1;
  // C2 80 to C2 9F are the C1 controls, so the second byte has to start at A0.
  if (lead == 0xC2) return continues(text, at + 1, 0xA0) ? 2 : 0;
  if (lead > 0xC2 && lead <= 0xDF) return continues(text, at + 1) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    // After E0 a second byte below A0 would be overlong; after ED one above 9F would be a
    // surrogate.
    const unsigned low = lead == 0xE0 ? 0xA0 : 0x80, high = lead == 0xED ? 0x9F : 0xBF;
    if (!continues(text, at + 1, low, high) || !continues(text, at + 2)) return 0;
    const bool non_character = lead == 0xEF && text[at + 1] == '\xBF' && (text[at + 2] == '\xBE' || text[at + 2] == '\xBF');
    return non_character ? 0 : 3;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    // F0 90 begins at U+10000, and F4 8F ends at U+10FFFF.
    const unsigned low = lead == 0xF0 ? 0x90 : 0x80, high = lead == 0xF4 ? 0x8F : 0xBF;
    return continues(text, at + 1, low, high) && continues(text, at + 2) && continues(text, at + 3) ? 4 : 0;
  }
  return 0;
}

}  // namespace

std::string xml_escaped(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = shown_character_length(text, i);
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      // Steps over one byte only, so what follows a broken sequence is still examined: E2 before
      // "<" gives U+FFFD and then "&lt;".
      ++i;
      continue;
    }
    switch (text[i]) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out.append(text.substr(i, length));
    }
    i += length;
  }
  return out;
}

}  // namespace tvc
