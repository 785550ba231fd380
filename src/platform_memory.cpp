/* The in-memory back end of the platform interface (in_memory.h).
 *
 * Handles are small numbers: the three standard ones, the melody and the listing. The
 * melody is the only file there is; any other name is missing (2), as is a second
 * listing's name, so the run meets the same outcomes as on disk. Standard input is at its
 * end, which the final wait takes as Enter. EXIT jumps back to run_in_memory, which
 * called the driver: the tool's own logic has no destructors to skip on the way. */
#include "in_memory.h"

#include <csetjmp>
#include <cstring>

#include "midi2tvc.h"

namespace {

enum : intptr_t { kStdin = 1, kStdout, kStderr, kMelody, kListing };

const char kListingName[] = "tvcsound.txt";

const std::vector<std::uint8_t>* melody;
const char* melody_name;
std::uint64_t melody_position;
midi2tvc::MemoryRun* run;
std::uint32_t last_error;
std::jmp_buf ended;

intptr_t number_of(PLHANDLE h) { return (intptr_t)h; }
PLHANDLE handle_of(intptr_t n) { return (PLHANDLE)n; }

int failed(std::uint32_t error) {
  last_error = error;
  return 0;
}

void start(int, char**) {}

PLHANDLE std_handle(int which) { return handle_of(kStdin + which); }

const char* command_line(int* split) {
  *split = 1;
  return melody_name;
}

PLHANDLE open_read(const char* name) {
  if (std::strcmp(name, melody_name) != 0) return failed(2), PLINVALID;
  melody_position = 0;
  return handle_of(kMelody);
}

PLHANDLE create(const char* name) {
  if (std::strcmp(name, kListingName) != 0) return failed(2), PLINVALID;
  if (std::strcmp(name, melody_name) == 0) return failed(32), PLINVALID; /* the melody is open */
  run->listing.clear();
  run->listing_written = true;
  return handle_of(kListing);
}

int read(PLHANDLE h, void* buffer, std::uint32_t n, std::uint32_t* got) {
  *got = 0;
  if (number_of(h) == kStdin) return 1;
  if (number_of(h) != kMelody) return failed(5);
  const std::uint64_t left = melody->size() - melody_position;
  *got = (std::uint32_t)(left < n ? left : n);
  if (*got != 0) std::memcpy(buffer, melody->data() + melody_position, *got);  // an empty melody has no data()
  melody_position += *got;
  return 1;
}

int write(PLHANDLE h, const void* buffer, std::uint32_t n, std::uint32_t* put) {
  const char* bytes = (const char*)buffer;
  *put = 0;
  if (number_of(h) == kStdout || number_of(h) == kStderr) run->console.append(bytes, n);
  else if (number_of(h) == kListing) run->listing.insert(run->listing.end(), bytes, bytes + n);
  else return failed(5);
  *put = n;
  return 1;
}

int position(PLHANDLE h, std::uint64_t* pos) {
  if (number_of(h) != kMelody) return failed(1);
  *pos = melody_position;
  return 1;
}

int size(PLHANDLE h, std::uint64_t* size) {
  if (number_of(h) != kMelody) return failed(1);
  *size = melody->size();
  return 1;
}

void close(PLHANDLE) {}

std::uint32_t last(void) { return last_error; }

[[noreturn]] void exit(std::uint32_t status) { std::longjmp(ended, (int)status + 1); }

const PLATFORM kMemory = {start, std_handle, command_line, open_read, create, read,
                          write, position,   size,         close,     last, exit};

}  // namespace

const struct PLATFORM* const PL = &kMemory;

namespace midi2tvc {

MemoryRun run_in_memory(const std::vector<std::uint8_t>& melody_file, const std::string& name) {
  MemoryRun result;
  melody = &melody_file;
  melody_name = name.c_str();
  run = &result;
  last_error = 0;
  const int jumped = setjmp(ended);
  if (jumped == 0) {
    STARTUP(0, nullptr);
    DRIVER();
  }
  result.status = jumped - 1;
  run = nullptr;
  return result;
}

}  // namespace midi2tvc
