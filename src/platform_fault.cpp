/* The fault-injecting back end, for the tests only: the POSIX back end with one
 * planned failure. Never installed or packaged.
 *
 * Every platform call but START is counted from 1. Call number TVCFAULT_AT fails with
 * the Windows error number TVCFAULT_ERROR (31 when unset); with TVCFAULT_STICKY=1 every
 * later call on the same handle fails too, as a closed pipe or a full disk does. Only
 * the calls that can fail through this interface are failed: OPENREAD, CREATE, READ,
 * WRITE, POSITION, SIZE and CLOSE. STDHANDLE, CMDLINE, LASTERROR and EXIT have no
 * failure to give and are only counted. A failed call does nothing at all: nothing is
 * read, written, opened or created. Without TVCFAULT_AT the calls are exactly those of
 * the POSIX back end.
 *
 * TVCFAULT_STOP_AT makes the process stop itself (SIGSTOP) before that call, so that a
 * test can catch a run half done, another run beside it, and let it go on (SIGCONT).
 *
 * TVCFAULT_COUNT names a file that receives the number of calls made, EXIT included.
 * TVCFAULT_TRACE names a file that receives one line per call, "NAME HANDLE", or
 * "NAME HANDLE BYTES" for READ and WRITE: the handle the call was given (for STDHANDLE
 * the one asked for, for OPENREAD and CREATE the one returned). Both files are written
 * past the platform interface, so they cost no counted call. */
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include "platform.h"

extern const struct PLATFORM PLPOSIX;

static uint32_t CALLS;    /* calls made so far */
static uint32_t FAULTAT;  /* the call to fail; 0: none */
static uint32_t STOPAT;   /* the call to stop before; 0: none */
static uint32_t FAULTERR; /* the error it fails with */
static int STICKY;        /* 1: later calls on the failed handle fail too */
static int DEAD;          /* 1 once a handle has failed under STICKY */
static PLHANDLE DEADH;
static int INJECTED;      /* 1 when the last failed call was a planned one */
static int TRACEFD = -1;
static const char *COUNTNAME;

static uint32_t ENVNUM(const char *NAME, uint32_t DEFAULT) {
  const char *S = getenv(NAME);
  return S != 0 && *S != 0 ? (uint32_t)strtoul(S, 0, 10) : DEFAULT;
}

static void PUTNUM(char *LINE, int *N, int64_t V) {
  char DIG[24];
  int K = 0;
  uint64_t MAG = V < 0 ? (uint64_t)(-V) : (uint64_t)V;
  if (V < 0) LINE[(*N)++] = '-';
  do DIG[K++] = (char)('0' + MAG % 10);
  while ((MAG /= 10) != 0);
  while (K > 0) LINE[(*N)++] = DIG[--K];
}

static void TRACE(const char *NAME, PLHANDLE H, int64_t BYTES) {
  if (TRACEFD < 0) return;
  char LINE[64];
  int N = 0;
  while (*NAME != 0) LINE[N++] = *NAME++;
  LINE[N++] = ' ';
  PUTNUM(LINE, &N, (int64_t)(intptr_t)H);
  if (BYTES >= 0) {
    LINE[N++] = ' ';
    PUTNUM(LINE, &N, BYTES);
  }
  LINE[N++] = '\n';
  if (write(TRACEFD, LINE, (size_t)N) != N) TRACEFD = -1;
}

/* Counts a call on H; 1 when it is to fail. */
static int COUNT(PLHANDLE H) {
  CALLS++;
  if (CALLS == STOPAT) raise(SIGSTOP);
  if (DEAD && H == DEADH && H != PLINVALID) return 1;
  if (CALLS != FAULTAT) return 0;
  if (STICKY && H != PLINVALID) {
    DEAD = 1;
    DEADH = H;
  }
  return 1;
}

/* The outcome of a call that went to the POSIX back end. */
static int PASSED(int OK) {
  if (!OK) INJECTED = 0;
  return OK;
}

static int INJECT(void) {
  INJECTED = 1;
  return 0;
}

static void START(int argc, char **argv) {
  FAULTAT = ENVNUM("TVCFAULT_AT", 0);
  STOPAT = ENVNUM("TVCFAULT_STOP_AT", 0);
  FAULTERR = ENVNUM("TVCFAULT_ERROR", 31);
  STICKY = ENVNUM("TVCFAULT_STICKY", 0) != 0;
  COUNTNAME = getenv("TVCFAULT_COUNT");
  const char *TRACENAME = getenv("TVCFAULT_TRACE");
  if (TRACENAME != 0) TRACEFD = open(TRACENAME, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  PLPOSIX.START(argc, argv);
}

static PLHANDLE STDHANDLE(int WHICH) {
  COUNT(PLINVALID);
  TRACE("STDHANDLE", (PLHANDLE)(intptr_t)WHICH, -1);
  return PLPOSIX.STDHANDLE(WHICH);
}

static const char *CMDLINE(int *SPLIT) {
  COUNT(PLINVALID);
  TRACE("CMDLINE", 0, -1);
  return PLPOSIX.CMDLINE(SPLIT);
}

/* OPENREAD and CREATE: the handle H that the POSIX back end gave, or a planned failure. */
static PLHANDLE OPENED(const char *CALL, PLHANDLE H, int FAIL) {
  if (FAIL) INJECT();
  else PASSED(H != PLINVALID);
  TRACE(CALL, H, -1);
  return H;
}

static PLHANDLE OPENREAD(const char *NAME) {
  if (COUNT(PLINVALID)) return OPENED("OPENREAD", PLINVALID, 1);
  return OPENED("OPENREAD", PLPOSIX.OPENREAD(NAME), 0);
}

static PLHANDLE CREATE(const char *NAME) {
  if (COUNT(PLINVALID)) return OPENED("CREATE", PLINVALID, 1);
  return OPENED("CREATE", PLPOSIX.CREATE(NAME), 0);
}

static int READ(PLHANDLE H, void *BUF, uint32_t N, uint32_t *GOT) {
  TRACE("READ", H, N);
  *GOT = 0;
  if (COUNT(H)) return INJECT();
  return PASSED(PLPOSIX.READ(H, BUF, N, GOT));
}

static int WRITE(PLHANDLE H, const void *BUF, uint32_t N, uint32_t *PUT) {
  TRACE("WRITE", H, N);
  *PUT = 0;
  if (COUNT(H)) return INJECT();
  return PASSED(PLPOSIX.WRITE(H, BUF, N, PUT));
}

static int POSITION(PLHANDLE H, uint64_t *POS) {
  TRACE("POSITION", H, -1);
  if (COUNT(H)) return INJECT();
  return PASSED(PLPOSIX.POSITION(H, POS));
}

static int SIZE(PLHANDLE H, uint64_t *SIZE) {
  TRACE("SIZE", H, -1);
  if (COUNT(H)) return INJECT();
  return PASSED(PLPOSIX.SIZE(H, SIZE));
}

/* A failed close leaves the handle open: nothing above may notice either way. */
static void CLOSE(PLHANDLE H) {
  TRACE("CLOSE", H, -1);
  if (COUNT(H)) {
    INJECT();
    return;
  }
  PLPOSIX.CLOSE(H);
}

static uint32_t LASTERROR(void) {
  COUNT(PLINVALID);
  TRACE("LASTERROR", 0, -1);
  return INJECTED ? FAULTERR : PLPOSIX.LASTERROR();
}

static void EXIT(uint32_t STATUS) {
  COUNT(PLINVALID);
  TRACE("EXIT", (PLHANDLE)(intptr_t)STATUS, -1);
  if (COUNTNAME != 0) {
    char LINE[24];
    int N = 0;
    PUTNUM(LINE, &N, CALLS);
    LINE[N++] = '\n';
    int FD = open(COUNTNAME, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (FD >= 0) {
      if (write(FD, LINE, (size_t)N) != N) N = 0;
      close(FD);
    }
  }
  PLPOSIX.EXIT(STATUS);
}

static const struct PLATFORM PLFAULT = {START, STDHANDLE, CMDLINE, OPENREAD, CREATE, READ, WRITE,
                                        POSITION, SIZE, CLOSE, LASTERROR, EXIT};

const struct PLATFORM *const PL = &PLFAULT;
