// A song taken the whole way to the TVC in memory: the melody as tvcmelody makes it, the
// listing as midi2tvc writes it (its own code, run in process), the preview as tvcplay
// renders it, the .cas and the tape sound as tvccas writes them, and the picture of what
// was chosen. Nothing here reads or writes a file or needs the system: the tvcsong
// command writes these bytes through libtvc's output files, and the browser page hands
// them to the user.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tvcsong {

using Bytes = std::vector<std::uint8_t>;

// What a run can make, in the order tvcsong writes and reports them.
enum class Kind { melody, listing, cas, tape, preview, picture };

struct Output {
  Kind kind;
  std::string name;  // the file's name: as the options give it, else beside the song ("song.cas")
  Bytes bytes;
};

// One part of the song, as --list shows it.
struct PartRow {
  int track = 0;    // counted from 1
  int channel = 0;  // 1 to 16
  std::string track_name;  // empty when the track has none
  std::string instrument;  // "Acoustic Grand Piano", "drums"
  int notes = 0;
  bool drums = false;
  double score = 0;    // the higher, the more it sounds like the melody
  std::string reason;  // "named Vocal", "one note at a time, highest"
};

// A change the melody's making lost something by, where it happens.
struct ChangeRow {
  std::string where;  // "bar 3 beat 2"
  std::string text;   // "chord of 3 notes: kept E4, dropped C4 G3"
};

struct Song {
  // The exit status tvcsong ends with: 0 done, 1 failed, 2 wrong options.
  int status = 0;
  // What tvcsong prints on standard output: the summary (--verbose: with every change),
  // or with --list the parts' table; without the "wrote FILE" lines, which the command
  // adds for the files it wrote.
  std::string report;
  // What it prints on standard error: the warnings, then the error as the command line
  // words it ("tvcsong: song.mid: byte 14 (0xE): expected ..."; a wrong option also
  // followed by the usage).
  std::string messages;
  // The error alone, as the command line words it; empty when done.
  std::string error;
  // The parts' table exactly as --list prints it (with --list or every_output).
  std::string catalogue;
  std::vector<PartRow> parts;
  std::optional<std::size_t> chosen;     // into parts: the part taken
  std::optional<std::size_t> runner_up;  // into parts: the next best, when it came close
  std::string reason;                    // why the part was taken, as the summary says it
  std::vector<ChangeRow> changes;        // every change, in the order of the song
  // The outputs asked for (or every one), whole: none unless status is 0.
  std::vector<Output> outputs;

  const Output* output(Kind kind) const;
};

// The whole way for one song held in memory. file_name is the song's name as the user
// knows it ("music/song.mid"): it names the outputs beside it and the program on tape,
// and stands in the messages. options are tvcsong's options without file names
// ({"--chord", "low", "--bars", "1-16", "--picture", "song.svg"}): the outputs named
// are those made (none named: the .cas and the tape sound), unless every_output asks
// for all six (under the names the options give or else the default ones). Never
// throws; an error is in status, messages and error.
Song make_song(const Bytes& song, const std::string& file_name, const std::vector<std::string>& options,
               bool every_output = false);

// The name of the output of a kind beside the song: "song.cas", "song.tape.wav",
// "song.melody.mid", "song.txt" (the listing), "song.preview.wav", "song.svg".
std::string default_name(const std::string& file_name, Kind kind);

}  // namespace tvcsong
