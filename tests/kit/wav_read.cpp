/*
 * Checks the fixed 44-byte header of a WAV file and turns the data behind it into samples.
 * parse_wav stops at the first mismatch with an exception, and read_wav puts the path in front of
 * its message.
 */
#include "wav_read.h"

#include <stdexcept>

#include "run_program.h"

namespace tvctest {

namespace {

// Reads a little-endian number from the last byte down: 44 AC 00 00 gives 44100. The caller must
// have checked the length.
std::uint32_t le(std::string_view bytes, std::size_t at, int count) {
  std::uint32_t v = 0;
  for (int i = count - 1; i >= 0; --i)
    v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return v;
}

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }

}  // namespace

Wav parse_wav(std::string_view bytes) {
  // The length is tested first, since every later read relies on 44 bytes being there.
  if (bytes.size() < 44 || bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 8) != "WAVEfmt " ||
      bytes.substr(36, 4) != "data")
    fail("not a canonical WAV file");
  // With 100 samples the file has 244 bytes, and the two sizes must be 236 and 200.
  if (le(bytes, 4, 4) != bytes.size() - 8 || le(bytes, 40, 4) != bytes.size() - 44)
    fail("the RIFF sizes do not match the file");
  if (le(bytes, 16, 4) != 16 || le(bytes, 20, 2) != 1 || le(bytes, 22, 2) != 1 || le(bytes, 34, 2) != 16)
    fail("not 16-bit mono PCM");
  Wav wav;
  wav.sample_rate = static_cast<int>(le(bytes, 24, 4));
  if (le(bytes, 28, 4) != static_cast<std::uint32_t>(wav.sample_rate) * 2 || le(bytes, 32, 2) != 2)
    fail("byte rate or block align wrong");
  for (std::size_t at = 44; at + 1 < bytes.size(); at += 2)
    wav.samples.push_back(static_cast<std::int16_t>(le(bytes, at, 2)));
  return wav;
}

Wav read_wav(const std::string& path) {
  try {
    return parse_wav(read_file(path));
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(path + ": " + e.what());
  }
}

}  // namespace tvctest
