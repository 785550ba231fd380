/* The Win32 back end of the platform interface.
 *
 * Handles are Win32 handles and every failure is GetLastError's number as it stands,
 * taken right where the call failed: Windows numbers are what the layer maps. */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "platform.h"

static uint32_t LASTERR;

static HANDLE WH(PLHANDLE H) { return (HANDLE)H; }

static void NOTEFAILURE(void) {
  LASTERR = GetLastError();
  if (LASTERR == 0) LASTERR = ERROR_GEN_FAILURE; /* a failure never reads as success */
}

/* Windows takes either separator, but a name is handed over in one form only. */
static const char *NATIVE(const char *NAME) {
  static char PATH[4096];
  int N = 0;
  for (; N < (int)sizeof PATH - 1 && NAME[N] != 0; N++) PATH[N] = NAME[N] == '/' ? '\\' : NAME[N];
  PATH[N] = 0;
  return PATH;
}

static void START(int argc, char **argv) {
  (void)argc;
  (void)argv;
}

static PLHANDLE STDHANDLE(int WHICH) {
  static const DWORD STD[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  return (PLHANDLE)GetStdHandle(STD[WHICH]);
}

static const char *CMDLINE(int *SPLIT) {
  *SPLIT = 0;
  const char *CL = GetCommandLineA();
  return CL != 0 ? CL : "";
}

static PLHANDLE OPENFILE(const char *NAME, DWORD ACCESS, DWORD DISPOSITION) {
  HANDLE H = CreateFileA(NATIVE(NAME), ACCESS, FILE_SHARE_READ, 0, DISPOSITION, FILE_ATTRIBUTE_NORMAL, 0);
  if (H == INVALID_HANDLE_VALUE) {
    NOTEFAILURE();
    return PLINVALID;
  }
  return (PLHANDLE)H;
}

static PLHANDLE OPENREAD(const char *NAME) { return OPENFILE(NAME, GENERIC_READ, OPEN_EXISTING); }

static PLHANDLE CREATE(const char *NAME) { return OPENFILE(NAME, GENERIC_WRITE, CREATE_ALWAYS); }

static int READ(PLHANDLE H, void *BUF, uint32_t N, uint32_t *GOT) {
  DWORD R = 0;
  BOOL OK = ReadFile(WH(H), BUF, N, &R, 0);
  *GOT = OK ? R : 0;
  if (!OK) NOTEFAILURE();
  return OK != 0;
}

static int WRITE(PLHANDLE H, const void *BUF, uint32_t N, uint32_t *PUT) {
  const char *P = (const char *)BUF;
  *PUT = 0;
  while (*PUT < N) {
    DWORD R = 0;
    if (!WriteFile(WH(H), P + *PUT, N - *PUT, &R, 0)) {
      NOTEFAILURE();
      return 0;
    }
    if (R == 0) { /* nothing taken and no reason given */
      LASTERR = ERROR_WRITE_FAULT;
      return 0;
    }
    *PUT += R;
  }
  return 1;
}

/* SetFilePointer with the high part, so that files over 4 GiB work; a low part of
   all ones is a failure only when GetLastError says so. */
static int MOVE(PLHANDLE H, uint64_t TO, DWORD METHOD, uint64_t *POS) {
  LONG HIGH = (LONG)(TO >> 32);
  DWORD LOW = SetFilePointer(WH(H), (LONG)(uint32_t)TO, &HIGH, METHOD);
  if (LOW == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) {
    NOTEFAILURE();
    return 0;
  }
  *POS = (uint64_t)(uint32_t)HIGH << 32 | LOW;
  return 1;
}

static int POSITION(PLHANDLE H, uint64_t *POS) { return MOVE(H, 0, FILE_CURRENT, POS); }

static int FILESIZE(PLHANDLE H, uint64_t *SIZE) {
  uint64_t HERE = 0, BACK = 0;
  return MOVE(H, 0, FILE_CURRENT, &HERE) && MOVE(H, 0, FILE_END, SIZE) && MOVE(H, HERE, FILE_BEGIN, &BACK);
}

static void CLOSE(PLHANDLE H) { CloseHandle(WH(H)); }

static uint32_t LASTERROR(void) { return LASTERR; }

static void EXIT(uint32_t STATUS) { ExitProcess(STATUS); }

extern const struct PLATFORM PLWIN32;
const struct PLATFORM PLWIN32 = {START, STDHANDLE, CMDLINE, OPENREAD, CREATE, READ, WRITE,
                                 POSITION, FILESIZE, CLOSE, LASTERROR, EXIT};

const struct PLATFORM *const PL = &PLWIN32;
