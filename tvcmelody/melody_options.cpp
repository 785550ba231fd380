/*
 * Turns command-line arguments into the fields of a MelodyOptions, checking each value as it is
 * taken. take_melody_option matches the current argument by name and hands its value to a
 * converter, which returns the result or throws a UsageError that quotes the text. An argument it
 * does not know leaves the options as they were and gives false, so the calling program can try
 * its own.
 */
#include "melody_options.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <type_traits>

namespace tvcmelody {

namespace {

using tvc::cli::UsageError;

// Keeps bounds short in messages: with %g the limit 10000.0 prints as 10000, where std::to_string
// would add six decimals.
template <typename Number>
std::string bound_text(Number v) {
  if constexpr (std::is_integral_v<Number>) {
    return std::to_string(v);
  } else {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
  }
}

// Whether the whole of text is a number, as from_chars reads one. A standard library
// without from_chars for floating point (the WebAssembly build's) reads it with strtod,
// kept from the leading blanks, plus signs and hexadecimal form that from_chars refuses.
template <typename Number>
bool whole_number(const std::string& text, Number& v) {
  const char* end = text.data() + text.size();
#if defined(__cpp_lib_to_chars)
  constexpr bool from_chars_reads_it = true;
#else
  constexpr bool from_chars_reads_it = std::is_integral_v<Number>;
#endif
  if constexpr (from_chars_reads_it) {
    const auto [stop, problem] = std::from_chars(text.data(), end, v);
    // Parsing stops at the first character that does not fit, so "12x" parses as 12 but fails here
    // because stop is short of the end.
    return problem == std::errc() && stop == end;
  } else {
    const bool starts_right = !text.empty() && (std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '.' ||
                                                text[0] == '-');
    if (!starts_right || text.find_first_of("xX") != std::string::npos) return false;
    char* stop = nullptr;
    v = std::strtod(text.c_str(), &stop);
    return stop == end;
  }
}

template <typename Number>
Number number_value(const std::string& option, const std::string& text, Number low, Number high) {
  Number v{};
  // One leading plus is removed because from_chars refuses it: "+12" gives 12, while "++12" still
  // fails. The range test is negated as a whole so that NaN, which compares false with both
  // bounds, is refused too.
  if (!whole_number(text.substr(text.starts_with('+') ? 1 : 0), v) || !(v >= low && v <= high))
    throw UsageError(option + " takes a number from " + bound_text(low) + " to " + bound_text(high) + ", not \"" +
                     text + "\"");
  return v;
}

ChordRule chord_value(const std::string& text) {
  if (text == "high") return ChordRule::high;
  if (text == "low") return ChordRule::low;
  if (text == "first") return ChordRule::first;
  throw UsageError("--chord takes high, low or first, not \"" + text + "\"");
}

BarRange bars_value(const std::string& text) {
  if (const std::optional<BarRange> bars = parse_bar_range(text)) return *bars;
  throw UsageError("--bars takes FROM-TO, bar numbers from 1 with FROM not after TO, not \"" + text + "\"");
}

}  // namespace

bool take_melody_option(tvc::cli::Arguments& args, MelodyOptions& o) {
  const std::string& arg = args.current();
  // Options given twice overwrite: the last one counts. Channels are counted from 1 by the user
  // and stored from 0, so --channel 10 is kept as 9.
  if (arg == "--track")
    o.selection.track = args.value();
  else if (arg == "--channel")
    o.selection.channel = number_value(arg, args.value(), 1, 16) - 1;
  else if (arg == "--chord")
    o.chord = chord_value(args.value());
  else if (arg == "--transpose")
    o.transpose = number_value(arg, args.value(), -127, 127);
  else if (arg == "--speed")
    o.speed = number_value(arg, args.value(), 1.0, 10000.0);
  else if (arg == "--bars")
    o.bars = bars_value(args.value());
  else
    return false;
  return true;
}

}  // namespace tvcmelody
