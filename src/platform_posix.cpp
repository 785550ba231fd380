/* The POSIX back end of the platform interface.
 *
 * File descriptors stand in for handles. Every failure is turned into a Windows
 * system error number by POSIXERR, right where the call failed, so the layer above
 * maps one set of numbers on every platform.
 *
 * Both files are shared for reading only, as the interface says. POSIX has no share
 * modes, so advisory locks give the same answer between the tool's own runs: a shared
 * lock on the MIDI file, an exclusive one on the listing, taken before the listing is
 * emptied. A lock held elsewhere is a sharing violation (32), as on Windows: the
 * listing is never created over a MIDI file being read (the same name, or a link to
 * it), nor over a listing that another run is writing. A file system that keeps no
 * locks opens the file unlocked rather than failing. */
#include "platform.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

static char **ARGV;
static int ARGC;
static uint32_t LASTERR;

static int FD(PLHANDLE H) { return (int)(intptr_t)H; }
static PLHANDLE HANDLE(int FD) { return (PLHANDLE)(intptr_t)FD; }

/* Windows system error numbers for the errno values the tool can meet. */
static uint32_t POSIXERR(int E) {
  switch (E) {
    case ENOENT: return 2;
    case ENOTDIR: case ELOOP: return 3;
    case EACCES: case EPERM: case EISDIR: return 5;
    case EBUSY: case ETXTBSY: return 32;
    case ENOSPC: case EDQUOT: case EFBIG: return 112;
    case EPIPE: return 109;
    case EROFS: return 19;
    case EIO: return 31;
    case ENAMETOOLONG: return 206;
    case EMFILE: case ENFILE: return 4;
    default: return 31;
  }
}

static void FAILED(int E) { LASTERR = POSIXERR(E); }

/* Windows tells a missing file (2) from a missing directory on its way (3). */
static void FAILEDOPEN(int E, const char *PATH) {
  FAILED(E);
  if (E != ENOENT) return;
  static char DIR[4096];
  int LAST = -1, N = 0;
  for (; N < (int)sizeof DIR - 1 && PATH[N] != 0; N++) {
    DIR[N] = PATH[N];
    if (PATH[N] == '/') LAST = N;
  }
  if (LAST < 0) return;
  DIR[LAST == 0 ? 1 : LAST] = 0;
  struct stat ST;
  if (stat(DIR, &ST) != 0 || !S_ISDIR(ST.st_mode)) LASTERR = 3;
}

/* Either separator opens the same file, as on Windows. */
static const char *NATIVE(const char *NAME) {
  static char PATH[4096];
  int N = 0;
  for (; N < (int)sizeof PATH - 1 && NAME[N] != 0; N++) PATH[N] = NAME[N] == '\\' ? '/' : NAME[N];
  PATH[N] = 0;
  return PATH;
}

static void START(int argc, char **argv) {
  ARGC = argc;
  ARGV = argv;
  signal(SIGPIPE, SIG_IGN); /* a closed pipe is a failed write, not a death */
}

static PLHANDLE STDHANDLE(int WHICH) { return HANDLE(WHICH); }

static const char *CMDLINE(int *SPLIT) {
  *SPLIT = 1;
  return ARGC > 1 ? ARGV[1] : "";
}

static PLHANDLE OPENFLAGS(const char *NAME, int FLAGS) {
  const char *PATH = NATIVE(NAME);
  int FD;
  do FD = open(PATH, FLAGS | O_CLOEXEC, 0666);
  while (FD < 0 && errno == EINTR);
  if (FD < 0) {
    FAILEDOPEN(errno, PATH);
    return PLINVALID;
  }
  return HANDLE(FD);
}

/* 0 when the lock is held elsewhere: the share mode of that opening forbids this one. */
static int SHARE(PLHANDLE H, int HOW) {
  int R;
  do R = flock(FD(H), HOW | LOCK_NB);
  while (R != 0 && errno == EINTR);
  return R == 0 || errno != EWOULDBLOCK;
}

static PLHANDLE REFUSED(PLHANDLE H, uint32_t ERR) {
  close(FD(H));
  LASTERR = ERR;
  return PLINVALID;
}

static PLHANDLE OPENREAD(const char *NAME) {
  PLHANDLE H = OPENFLAGS(NAME, O_RDONLY | O_NOCTTY);
  if (H == PLINVALID) return H;
  struct stat ST;
  if (fstat(FD(H), &ST) != 0 || S_ISDIR(ST.st_mode)) return REFUSED(H, 5); /* Windows refuses a directory */
  if (!SHARE(H, LOCK_SH)) return REFUSED(H, 32);
  return H;
}

/* Emptied only once the lock is held, so a refused opening leaves the file as it was. */
static PLHANDLE CREATE(const char *NAME) {
  PLHANDLE H = OPENFLAGS(NAME, O_WRONLY | O_CREAT | O_NOCTTY);
  if (H == PLINVALID) return H;
  if (!SHARE(H, LOCK_EX)) return REFUSED(H, 32);
  struct stat ST;
  if (fstat(FD(H), &ST) != 0) {
    FAILED(errno);
    return REFUSED(H, LASTERR);
  }
  if (S_ISREG(ST.st_mode) && ftruncate(FD(H), 0) != 0) { /* a device is written as it is */
    FAILED(errno);
    return REFUSED(H, LASTERR);
  }
  return H;
}

static int READ(PLHANDLE H, void *BUF, uint32_t N, uint32_t *GOT) {
  *GOT = 0;
  if (FD(H) == 1 || FD(H) == 2) { /* an output handle cannot be read, as on Windows */
    LASTERR = 5;
    return 0;
  }
  ssize_t R;
  do R = read(FD(H), BUF, N);
  while (R < 0 && errno == EINTR);
  if (R < 0) {
    FAILED(errno);
    return 0;
  }
  *GOT = (uint32_t)R;
  return 1;
}

static int WRITE(PLHANDLE H, const void *BUF, uint32_t N, uint32_t *PUT) {
  const char *P = (const char *)BUF;
  *PUT = 0;
  while (*PUT < N) {
    ssize_t R = write(FD(H), P + *PUT, N - *PUT);
    if (R < 0 && errno == EINTR) continue;
    if (R <= 0) {
      FAILED(R < 0 ? errno : EIO);
      return 0;
    }
    *PUT += (uint32_t)R;
  }
  return 1;
}

static int POSITION(PLHANDLE H, uint64_t *POS) {
  off_t R = lseek(FD(H), 0, SEEK_CUR);
  if (R < 0) {
    FAILED(errno);
    return 0;
  }
  *POS = (uint64_t)R;
  return 1;
}

static int SIZE(PLHANDLE H, uint64_t *SIZE) {
  struct stat ST;
  if (fstat(FD(H), &ST) != 0) {
    FAILED(errno);
    return 0;
  }
  *SIZE = (uint64_t)ST.st_size;
  return 1;
}

static void CLOSE(PLHANDLE H) { close(FD(H)); }

static uint32_t LASTERROR(void) { return LASTERR; }

static void EXIT(uint32_t STATUS) { _exit((int)(STATUS & 0xFF)); }

extern const struct PLATFORM PLPOSIX;
const struct PLATFORM PLPOSIX = {START, STDHANDLE, CMDLINE, OPENREAD, CREATE, READ, WRITE,
                                 POSITION, SIZE, CLOSE, LASTERROR, EXIT};

#ifndef PLATFORM_WRAPPED
const struct PLATFORM *const PL = &PLPOSIX;
#endif
