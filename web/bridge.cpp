// The page's one way into the programs: a song's bytes and tvcsong's options in, what
// tvcsong makes of them out (make_song, with every output), as one JSON text and the
// outputs' bytes. The page holds no conversion of its own.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "read_file.h"
#include "song.h"
#include "time_rows.h"

namespace {

void append_json(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      static const char hex[] = "0123456789abcdef";
      out += "\\u00";
      out += hex[byte >> 4];
      out += hex[byte & 15];
    } else {
      out += c;
    }
  }
  out += '"';
}

// What the page calls each output.
const char* role_of(tvcsong::Kind kind) {
  switch (kind) {
    case tvcsong::Kind::melody: return "melody";
    case tvcsong::Kind::listing: return "listing";
    case tvcsong::Kind::cas: return "cas";
    case tvcsong::Kind::tape: return "tape";
    case tvcsong::Kind::preview: return "preview";
    case tvcsong::Kind::picture: return "picture";
  }
  return "";
}

void append_part(std::string& out, const tvcsong::Song& song, const std::optional<std::size_t>& index) {
  if (!index) {
    out += "null";
    return;
  }
  const tvcsong::PartRow& part = song.parts[*index];
  out += "{\"track\":" + std::to_string(part.track) + ",\"channel\":" + std::to_string(part.channel) + '}';
}

std::string song_json(const tvcsong::Song& song) {
  std::string out = "{\"status\":" + std::to_string(song.status);
  out += ",\"rowSeconds\":" + std::to_string(tvc::TimeRows::kRowSeconds);
  for (const auto& [key, text] : {std::pair{"messages", &song.messages}, std::pair{"report", &song.report},
                                  std::pair{"catalogue", &song.catalogue}}) {
    out += ",\"" + std::string(key) + "\":";
    append_json(out, *text);
  }
  out += ",\"chosen\":";
  append_part(out, song, song.chosen);
  out += ",\"changes\":[";
  for (std::size_t i = 0; i < song.changes.size(); ++i) {
    out += i > 0 ? ",[" : "[";
    append_json(out, song.changes[i].where);
    out += ',';
    append_json(out, song.changes[i].text);
    out += ']';
  }
  out += "],\"outputs\":[";
  for (std::size_t i = 0; i < song.outputs.size(); ++i) {
    const tvcsong::Output& output = song.outputs[i];
    out += i > 0 ? ",{\"role\":" : "{\"role\":";
    append_json(out, role_of(output.kind));
    out += ",\"name\":";
    append_json(out, output.name);
    out += ",\"size\":" + std::to_string(output.bytes.size()) + '}';
  }
  return out + "]}";
}

// The options as the page gives them: one argument a line.
std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

tvcsong::Song last;
std::string last_json;

}  // namespace

extern "C" {

// Takes the song the whole way; returns the result as JSON text, valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* tvcsong_convert(const std::uint8_t* song, std::size_t size, const char* name,
                                                 const char* options) {
  last = tvcsong::make_song(tvcsong::Bytes(song, song + size), name, lines_of(options), true);
  last_json = song_json(last);
  return last_json.c_str();
}

// The most of a song the page reads, as the command reads no more of a file: one byte
// past it makes the conversion say so.
EMSCRIPTEN_KEEPALIVE std::size_t tvcsong_input_limit() { return tvc::kMaxMidiFileBytes; }

// The bytes of the output numbered as in the JSON text's "outputs".
EMSCRIPTEN_KEEPALIVE const std::uint8_t* tvcsong_output(int index) {
  return last.outputs.at(static_cast<std::size_t>(index)).bytes.data();
}

}
