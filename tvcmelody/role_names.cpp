#include "role_names.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "text.h"

namespace tvcmelody {

namespace {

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
    {"melod", "vocal", "voice", "sopran", "enek"},
    {}};
// A solo leans towards the tune, but it is as often an instrument's turn between the
// verses ("Guitar Solo", "Solo Trumpet" beside "Vocal"), so a name that says melody or
// voice comes first.
const Words kSoloWords{{"solist"}, {"solo"}, {}};
const Words kAccompanimentWords{
    {"chord", "chords", "akkord", "akkorde", "akkordok", "accord", "accords", "acorde", "acordes", "accordi", "acc",
     "backing", "backup", "back", "bkg", "bgv", "bg", "pad", "pads", "arp", "arps", "bass", "bas", "basse", "basso",
     "bajo", "baixo", "basszus", "basses", "bassline", "contrabass", "lh", "left", "links", "gauche", "izquierda",
     "sinistra", "bal", "kit", "schlagzeug", "batterie", "bateria", "dob", "dobok", "rhy", "ritmo", "rythme", "harm", "comp", "comping", "fill",
     "fills", "pedal", "drone", "bordun", "ostinato", "second", "secondo", "seconda", "2nd", "sfx", "fx", "lower", "noise", "oohs", "aahs"},
    {"accomp", "acomp", "begleit", "kiseret", "background", "arpeg", "drum", "perc", "rhythm", "harmon", "counter",
     "ritm"},
    {"harmonica", "harmonika"}};
// Instruments that mostly accompany: alone they lean away, beside a word that says
// melody they only say who plays it ("String Melody").
const Words kAccompanimentInstruments{{"strings", "string", "str", "streicher", "cuerdas", "archi", "vonosok"}, {}, {}};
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

std::string folded(const Bytes& name, char unknown) {
  return tvc::plain_ascii(std::string_view(reinterpret_cast<const char*>(name.data()), name.size()),
                          std::string_view(&unknown, 1));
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

namespace {

// What a name's words say of the part, read once for both questions below.
struct NameSays {
  bool melody = false;  // a word of melody or voice
  bool solo = false;
  bool away = false;    // a word of accompaniment, or an accompanying instrument alone
};

NameSays what_name_says(const Bytes& name) {
  NameSays says{contains_any(name, kMelodyBytes), false, contains_any(name, kAccompanimentBytes)};
  bool accompanying_instrument = false;
  for (const std::string& w : name_words(name)) {
    says.melody = says.melody || has(kMelodyWords, w);
    says.solo = says.solo || has(kSoloWords, w);
    says.away = says.away || has(kAccompanimentWords, w);
    accompanying_instrument = accompanying_instrument || has(kAccompanimentInstruments, w);
  }
  if (!says.melody && !says.solo) says.away = says.away || accompanying_instrument;
  return says;
}

}  // namespace

int name_leaning(const Bytes& name) {
  const NameSays says = what_name_says(name);
  const bool towards = says.melody || says.solo;
  return towards == says.away ? 0 : towards ? +1 : -1;
}

bool names_only_a_solo(const Bytes& name) {
  const NameSays says = what_name_says(name);
  return says.solo && !says.melody && !says.away;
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
