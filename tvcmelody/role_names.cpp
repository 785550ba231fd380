#include "role_names.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace tvcmelody {

namespace {

// U+00C0 to U+00FF and U+0100 to U+017F without their accents; ' ' for the signs.
constexpr std::string_view kLatin1 = "AAAAAAACEEEEIIIIDNOOOOO OUUUUYTsaaaaaaaceeeeiiiidnooooo ouuuuyty";
constexpr std::string_view kLatinExtendedA =
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIiIiJjKkkLlLlLlLlLlNnNnNnnNnOoOoOoOoRrRrRrSsSsSsSsTtTtTt"
    "UuUuUuUuUuUuWwYyYZzZzZzs";
static_assert(kLatin1.size() == 64 && kLatinExtendedA.size() == 128, "one letter for each code point");

// The code point of the UTF-8 sequence at bytes[i], or -1 when it is not one.
long utf8_at(const Bytes& bytes, std::size_t i, std::size_t& length) {
  const std::uint8_t b = bytes[i];
  length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
  if (b >= 0xF5 || length == 0 || i + length > bytes.size()) return -1;
  long code = b & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    if ((bytes[i + k] & 0xC0) != 0x80) return -1;
    code = code << 6 | (bytes[i + k] & 0x3F);
  }
  return code;
}

char plain_letter(long code) {
  if (code < 0x80) return static_cast<char>(code);
  if (code >= 0xC0 && code <= 0xFF) return kLatin1[static_cast<std::size_t>(code - 0xC0)];
  if (code >= 0x100 && code <= 0x17F) return kLatinExtendedA[static_cast<std::size_t>(code - 0x100)];
  return ' ';
}

bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Whole words, and stems that any longer word starting with them shares.
struct Words {
  std::initializer_list<std::string_view> whole;
  std::initializer_list<std::string_view> stems;
  std::initializer_list<std::string_view> except;  // words a stem would take wrongly
};

bool has(const Words& words, const std::string& word) {
  auto is = [&](std::string_view w) { return word == w; };
  auto starts = [&](std::string_view s) { return word.starts_with(s); };
  if (std::any_of(words.except.begin(), words.except.end(), is)) return false;
  return std::any_of(words.whole.begin(), words.whole.end(), is) ||
         std::any_of(words.stems.begin(), words.stems.end(), starts);
}

// English, German, French, Spanish, Italian, Portuguese, Hungarian and the short forms
// of track sheets; names in other scripts are looked for in their UTF-8 bytes.
const Words kMelodyWords{
    {"lead", "leads", "vox", "vo", "vcl", "voc", "mel", "mldy", "sing", "singer", "singing", "tune", "theme", "thema",
     "tema", "rh", "right", "rechte", "rechts", "droite", "derecha", "destra", "jobb", "treble", "upper", "top", "voz",
     "voce", "voix", "canto", "cantus", "chant", "gesang", "stimme", "hauptstimme", "oberstimme", "dallam", "primo",
     "descant"},
    {"melod", "vocal", "voice", "solo", "solist", "sopran", "enek"},
    {}};
const Words kAccompanimentWords{
    {"chord", "chords", "akkord", "akkorde", "akkordok", "accord", "accords", "acorde", "acordes", "accordi", "acc",
     "backing", "backup", "back", "bkg", "bgv", "bg", "pad", "pads", "arp", "arps", "bass", "bas", "basse", "basso",
     "bajo", "baixo", "basszus", "basses", "bassline", "contrabass", "lh", "left", "links", "gauche", "izquierda",
     "sinistra", "bal", "kit", "schlagzeug", "batterie", "bateria", "dob", "dobok", "rhy", "ritmo", "rythme",
     "strings", "string", "str", "streicher", "cuerdas", "archi", "vonosok", "harm", "comp", "comping", "fill",
     "fills", "pedal", "drone", "bordun", "ostinato", "second", "secondo", "seconda", "2nd", "sfx", "fx", "lower", "noise", "oohs", "aahs"},
    {"accomp", "acomp", "begleit", "kiseret", "background", "arpeg", "drum", "perc", "rhythm", "harmon", "counter",
     "ritm"},
    {"harmonica", "harmonika"}};
const Words kMelodyInstruments{
    {"fife", "pipe", "pipes", "tin", "whistle", "ocarina", "recorder", "oboe", "fiddle", "geige", "vln", "tpt",
     "kaval", "flauta", "flote", "harmonica", "harmonika", "bagpipe", "bagpipes", "duda"},
    {"flute", "flaut", "fuvol", "piccol", "sax", "trumpet", "trompet", "tromba", "trombita", "clarin", "klarin",
     "violin", "hegedu", "furuly", "tilink"},
    {}};

// In other scripts: melody, tune, vocal (Japanese, Chinese, Russian), and
// accompaniment, bass, drums, chords.
constexpr std::string_view kMelodyBytes[] = {"メロディ", "旋律", "ボーカル", "歌", "мелод", "Мелод", "вокал", "Вокал", "голос"};
constexpr std::string_view kAccompanimentBytes[] = {"伴奏", "ベース", "ドラム", "和音", "コード", "аккомп", "Аккомп",
                                                    "бас", "Бас", "аккорд", "Аккорд", "ударн"};

bool contains_any(const Bytes& name, const auto& needles) {
  const std::string_view text(reinterpret_cast<const char*>(name.data()), name.size());
  return std::any_of(std::begin(needles), std::end(needles),
                     [&](std::string_view n) { return text.find(n) != std::string_view::npos; });
}

// Each code point as one ASCII character, unknown ones as unknown.
std::string folded(const Bytes& name, char unknown) {
  std::string plain;
  for (std::size_t i = 0; i < name.size();) {
    std::size_t length = 1;
    long code = name[i] < 0x80 ? name[i] : utf8_at(name, i, length);
    if (code < 0) code = name[i], length = 1;  // not UTF-8: Latin-1
    const char c = plain_letter(code);
    plain.push_back(c == ' ' && code != ' ' ? unknown : c < ' ' || c > '~' ? unknown : c);
    i += length;
  }
  return plain;
}

}  // namespace

std::string plain_name(const Bytes& name) {
  std::string text = folded(name, '?');
  if (text.size() > 24) text = text.substr(0, 21) + "...";
  return text;
}

std::vector<std::string> name_words(const Bytes& name) {
  const std::string plain = folded(name, ' ');
  std::vector<std::string> words;
  std::string word;
  auto finish = [&]() {
    if (!word.empty()) words.push_back(word);
    word.clear();
  };
  for (std::size_t i = 0; i < plain.size(); ++i) {
    const char c = plain[i];
    if (!is_lower(c) && !is_upper(c) && !is_digit(c)) {
      finish();
      continue;
    }
    const char before = i > 0 ? plain[i - 1] : ' ';
    if (!word.empty() && (is_digit(c) != is_digit(before) || (is_upper(c) && is_lower(before)))) finish();
    word.push_back(is_upper(c) ? static_cast<char>(c - 'A' + 'a') : c);
  }
  finish();
  return words;
}

int name_leaning(const Bytes& name) {
  bool towards = contains_any(name, kMelodyBytes), away = contains_any(name, kAccompanimentBytes);
  for (const std::string& w : name_words(name)) {
    towards = towards || has(kMelodyWords, w);
    away = away || has(kAccompanimentWords, w);
  }
  return towards == away ? 0 : towards ? +1 : -1;
}

bool names_a_melody_instrument(const Bytes& name) {
  const std::vector<std::string> words = name_words(name);
  return std::any_of(words.begin(), words.end(), [](const std::string& w) { return has(kMelodyInstruments, w); });
}

double program_leaning(int program) {
  // By the General MIDI groups, 16 programs a row. M: a melody's instrument, m: often
  // one, '.': either, a: mostly accompaniment, A: accompaniment, bass or effect.
  constexpr std::string_view kPrograms =
      "................"  // pianos, chromatic percussion
      ".....mMmaaaaa..a"  // organs, accordion, harmonica; guitars (overdriven and distorted lead)
      "AAAAAAAAM.aAAA.A"  // basses; violin, viola, cello ... timpani
      "AAAAaMmAM.AM.a.."  // ensembles, choir, voice oohs, synth voice, orchestra hit; brass
      "MMM.MM.MMMMMMMMM"  // saxes, reeds, pipes
      "MMMMMMM.AAAAAAAA"  // synth leads (not bass + lead), pads
      "AAAAAAAAm.mm.MMM"  // effects; sitar, banjo, shamisen, koto, kalimba, bagpipe, fiddle, shanai
      "AAAAAAAAAAAAAAAA";  // percussive, sound effects
  static_assert(kPrograms.size() == 128, "one sign for each program");
  if (program < 0 || program > 127) return 0;
  switch (kPrograms[static_cast<std::size_t>(program)]) {
    case 'M': return 1;
    case 'm': return 0.5;
    case 'a': return -0.5;
    case 'A': return -1;
    default: return 0;
  }
}

}  // namespace tvcmelody
