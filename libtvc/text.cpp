#include "text.h"

#include <cstdio>

namespace tvc {

std::string note_name(int key) {
  static const char* const names[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
  const int octave = (key >= 0 ? key / 12 : (key - 11) / 12);
  return names[key - octave * 12] + std::to_string(octave - 1);
}

std::string trimmed_number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  std::string s = text;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

}  // namespace tvc
