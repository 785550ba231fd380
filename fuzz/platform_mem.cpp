/* The in-memory back end of the fuzz target. Handles 0 to 2 are the standard ones,
 * 3 the MIDI file, 4 the listing. Failures give the Windows error numbers the POSIX
 * back end gives for the same mistakes. */
#include "platform_mem.h"

#include <setjmp.h>
#include <string.h>

#include "midi2tvc.h"
#include "platform.h"

uint8_t MEMOUT[MEMCAP];
uint32_t MEMOUTLEN;
uint8_t MEMLIST[MEMCAP];
uint32_t MEMLISTLEN;
int MEMLISTMADE;
uint32_t MEMSTATUS;

enum { HIN = 0, HOUT = 1, HERR = 2, HMIDI = 3, HLIST = 4 };

static const uint8_t *INDATA;
// INPOS stays at or below INSIZE, since it starts at 0 and READ adds at most what is left; the
// subtraction in READ therefore cannot wrap.
static uint64_t INSIZE, INPOS;
static uint32_t LASTERR;
static jmp_buf BACK;

static PLHANDLE HANDLE(int N) { return (PLHANDLE)(intptr_t)N; }
static int NUM(PLHANDLE H) { return (int)(intptr_t)H; }

// Gives 0, the failure value, so that a caller can record the error and return in one expression.
// A later success leaves LASTERR as it was.
static int FAILED(uint32_t E) {
  LASTERR = E;
  return 0;
}

static void START(int argc, char **argv) {
  (void)argc;
  (void)argv;
}

static PLHANDLE STDHANDLE(int WHICH) { return HANDLE(WHICH); }

static const char *CMDLINE(int *SPLIT) {
  *SPLIT = 1;
  return "song.mid";
}

static PLHANDLE OPENREAD(const char *NAME) {
  if (strcmp(NAME, "song.mid") != 0) {
    FAILED(2);
    return PLINVALID;
  }
  INPOS = 0;
  return HANDLE(HMIDI);
}

static PLHANDLE CREATE(const char *NAME) {
  if (strcmp(NAME, "tvcsound.txt") != 0) {
    FAILED(5);
    return PLINVALID;
  }
  // Creating the listing again empties it. MEMLISTMADE tells an empty listing from one that was
  // never created.
  MEMLISTLEN = 0;
  MEMLISTMADE = 1;
  return HANDLE(HLIST);
}

static int READ(PLHANDLE H, void *BUF, uint32_t N, uint32_t *GOT) {
  *GOT = 0;
  if (NUM(H) == HIN) return 1; /* at its end */
  if (NUM(H) != HMIDI) return FAILED(5);
  uint64_t LEFT = INSIZE - INPOS;
  // Compared in 64 bits before the cast. With 10 bytes left and N 4096, TAKE is 10; the next read
  // succeeds with *GOT 0, the end of the file.
  uint32_t TAKE = LEFT < N ? (uint32_t)LEFT : N;
  memcpy(BUF, INDATA + INPOS, TAKE);
  INPOS += TAKE;
  *GOT = TAKE;
  return 1;
}

static int APPEND(uint8_t *TO, uint32_t *LEN, const void *BUF, uint32_t N, uint32_t *PUT) {
  // Comparing N with the room left avoids a sum that could wrap. A write that does not fit stores
  // nothing and leaves *PUT at the 0 set by WRITE.
  if (N > MEMCAP - *LEN) return FAILED(112);
  memcpy(TO + *LEN, BUF, N);
  *LEN += N;
  *PUT = N;
  return 1;
}

static int WRITE(PLHANDLE H, const void *BUF, uint32_t N, uint32_t *PUT) {
  *PUT = 0;
  if (NUM(H) == HOUT || NUM(H) == HERR) return APPEND(MEMOUT, &MEMOUTLEN, BUF, N, PUT);
  if (NUM(H) == HLIST) return APPEND(MEMLIST, &MEMLISTLEN, BUF, N, PUT);
  return FAILED(5);
}

static int POSITION(PLHANDLE H, uint64_t *POS) {
  if (NUM(H) == HMIDI) *POS = INPOS;
  else if (NUM(H) == HLIST) *POS = MEMLISTLEN;
  else return FAILED(31); /* a console cannot seek */
  return 1;
}

static int SIZE(PLHANDLE H, uint64_t *SIZE) {
  if (NUM(H) == HMIDI) *SIZE = INSIZE;
  else if (NUM(H) == HLIST) *SIZE = MEMLISTLEN;
  else return FAILED(31);
  return 1;
}

static void CLOSE(PLHANDLE H) { (void)H; }

static uint32_t LASTERROR(void) { return LASTERR; }

// Does not return: the frames between here and MEMRUN are dropped, so BACK is valid only while
// MEMRUN is still running.
static void EXIT(uint32_t STATUS) {
  MEMSTATUS = STATUS;
  longjmp(BACK, 1);
}

static const struct PLATFORM PLMEM = {START, STDHANDLE, CMDLINE, OPENREAD, CREATE, READ, WRITE,
                                      POSITION, SIZE, CLOSE, LASTERROR, EXIT};
const struct PLATFORM *const PL = &PLMEM;

void MEMRUN(const uint8_t *DATA, size_t SIZE) {
  static char PROGRAM[] = "midi2tvc", SONG[] = "song.mid";
  static char *ARGV[] = {PROGRAM, SONG, 0};
  INDATA = DATA;
  INSIZE = SIZE;
  INPOS = 0;
  MEMOUTLEN = MEMLISTLEN = 0;
  MEMLISTMADE = 0;
  MEMSTATUS = 0xFFFFFFFF;
  LASTERR = 0;
  // setjmp gives 0 on the first pass; EXIT's longjmp comes back here with 1 and ends the run.
  if (setjmp(BACK) != 0) return;
  STARTUP(2, ARGV);
  DRIVER(); /* returns only through EXIT; were it to come back, MEMSTATUS would show it */
}
