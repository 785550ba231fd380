/* midi2tvc run in process over memory, for the programs that take a song the whole way
 * (tvcsong, the page): the same driver and listing writer as the tool's, over a back end
 * that reads the melody from memory, keeps the listing and the console in memory, answers
 * the final wait at once and returns where the tool would end its process. */
#ifndef IN_MEMORY_H
#define IN_MEMORY_H

#include <cstdint>
#include <string>
#include <vector>

namespace midi2tvc {

struct MemoryRun {
  int status = 0;                    /* the tool's exit status: 0, or its run-time error code */
  std::string console;               /* what it printed, lines ended by CR LF */
  bool listing_written = false;      /* "tvcsound.txt" was created */
  std::vector<std::uint8_t> listing; /* its bytes */
};

/* The tool's whole run on the melody file `melody`, named `name` on its command line.
 * Not reentrant: the tool's working values are program-wide. */
MemoryRun run_in_memory(const std::vector<std::uint8_t>& melody, const std::string& name);

}  // namespace midi2tvc

#endif
