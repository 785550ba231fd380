#include "tokenise.h"

#include <array>
#include <cctype>
#include <string>
#include <string_view>

#include "little_endian.h"

namespace tvc {

namespace {

struct Token {
  std::string_view word;  // upper case
  std::uint8_t code;
};

inline constexpr std::uint8_t kDataCode = 0xFB;
inline constexpr std::uint8_t kLineEnd = 0xFF;
inline constexpr std::uint8_t kProgramEnd = 0x00;
inline constexpr std::size_t kMaxRecordBytes = 255;  // the length byte holds it

inline constexpr std::array<Token, 11> kKeywords{{
    {"RESTORE", 0xDA}, {"READ", 0xDB},     {"IF", 0xED},     {"THEN", 0xB5},
    {"GOTO", 0xEF},    {"SOUND", 0xD5},    {"PITCH", 0xBB},  {"DURATION", 0xC6},
    {"VOLUME", 0xB3},  {"PRINT", 0xDD},    {"DATA", kDataCode},
}};

inline constexpr std::array<Token, 4> kSigns{{
    {",", 0xA4}, {";", 0xA0}, {"=", 0x9A}, {"-", 0xA2},
}};

bool starts_with_word(std::string_view text, std::string_view upper_word) {
  if (text.size() < upper_word.size()) return false;
  for (std::size_t i = 0; i < upper_word.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(text[i])) != upper_word[i]) return false;
  }
  return true;
}

const Token* token_at(std::string_view text) {
  for (const Token& keyword : kKeywords) {
    if (starts_with_word(text, keyword.word)) return &keyword;
  }
  for (const Token& sign : kSigns) {
    if (text.front() == sign.word.front()) return &sign;
  }
  return nullptr;
}

// Letters, digits, blanks and quotes that BASIC stores as they are (letters folded up).
bool kept_character(char c) {
  const auto u = static_cast<unsigned char>(c);
  return std::isalnum(u) || c == ' ' || c == '"';
}

// The text after the line number and the blanks behind it.
std::string_view statements_of(const tvc::ListingLine& line) {
  std::string_view text = line.text;
  const std::size_t digits_end = text.find_first_not_of("0123456789");
  if (digits_end == std::string_view::npos) return {};
  const std::size_t start = text.find_first_not_of(' ', digits_end);
  return start == std::string_view::npos ? std::string_view{} : text.substr(start);
}

[[noreturn]] void refuse_character(const tvc::ListingLine& line, char c) {
  throw tvc::ListingError(line.file_line, std::string("cannot tokenise the character '") + c +
                                              "' of BASIC line " + std::to_string(line.number));
}

void append_tokens(const tvc::ListingLine& line, Bytes& out) {
  std::string_view rest = statements_of(line);
  bool in_quotes = false;
  while (!rest.empty()) {
    const char c = rest.front();
    if (in_quotes || c == '"') {
      if (c == '"') in_quotes = !in_quotes;
      out.push_back(static_cast<std::uint8_t>(c));
      rest.remove_prefix(1);
      continue;
    }
    if (const Token* token = token_at(rest)) {
      out.push_back(token->code);
      rest.remove_prefix(token->word.size());
      if (token->code == kDataCode) {  // DATA items stay as typed, commas and signs included
        out.insert(out.end(), rest.begin(), rest.end());
        return;
      }
      continue;
    }
    if (!kept_character(c)) refuse_character(line, c);
    out.push_back(static_cast<std::uint8_t>(std::toupper(static_cast<unsigned char>(c))));
    rest.remove_prefix(1);
  }
}

}  // namespace

Bytes tokenise_line(const tvc::ListingLine& line) {
  Bytes record{0};  // the record's length, filled in below
  tvc::put_le16(record, static_cast<std::uint16_t>(line.number));
  append_tokens(line, record);
  record.push_back(kLineEnd);
  if (record.size() > kMaxRecordBytes) {
    throw tvc::ListingError(line.file_line, "BASIC line " + std::to_string(line.number) + " takes " +
                                                std::to_string(record.size()) +
                                                " bytes tokenised, more than BASIC's 255");
  }
  record[0] = static_cast<std::uint8_t>(record.size());
  return record;
}

Bytes tokenise_program(const tvc::Listing& listing) {
  Bytes program;
  for (const tvc::ListingLine& line : listing.lines) {
    const Bytes record = tokenise_line(line);
    program.insert(program.end(), record.begin(), record.end());
  }
  program.push_back(kProgramEnd);
  return program;
}

std::size_t player_and_end_bytes() {
  static const std::size_t bytes = [] {
    std::size_t sum = 1;  // the closing 00
    for (std::string_view text : kPlayerLines) {
      const std::string line(text);
      sum += tokenise_line({0, std::stoi(line), line}).size();
    }
    return sum;
  }();
  return bytes;
}

std::size_t data_record_bytes(const DataLineSize& line) {
  // "N data ENTRIES": the length byte, the number's two bytes in place of its digits and
  // the blank after them, the DATA token in place of "data", the entries as typed with
  // the blank before them, the end byte.
  const std::size_t digits = std::to_string(line.number).size();
  const std::size_t entries_and_blank = line.characters - digits - 1 - std::string_view("data").size();
  return 1 + 2 + 1 + entries_and_blank + 1;
}

}  // namespace tvc
