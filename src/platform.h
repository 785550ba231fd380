/* The seam between midi2tvc and the operating system.
 *
 * The checked I/O layer reaches the platform only through PL, a constant table of
 * these calls. Each back end (platform_posix.cpp, platform_win32.cpp) fills it with
 * thin translations of the Win32 console calls the tool needs, and reports every
 * failure as a Windows system error number, mapped once, where the call failed.
 * Nothing above this header knows which platform it runs on. */
#ifndef PLATFORM_H
#define PLATFORM_H

#include <stdint.h>

typedef void *PLHANDLE;
/* The invalid handle value: all bits set, as on Windows. */
#define PLINVALID ((PLHANDLE)(intptr_t)-1)

/* Standard handles, for STDHANDLE. */
enum { PLSTDIN = 0, PLSTDOUT = 1, PLSTDERR = 2 };

/* Calls return 1 on success and 0 on failure; after a failure LASTERROR tells why. */
struct PLATFORM {
  /* Once, before any other call; argc and argv as main received them. */
  void (*START)(int argc, char **argv);
  /* One of the three standard handles. */
  PLHANDLE (*STDHANDLE)(int which);
  /* The command line. *SPLIT becomes 1 when the platform hands over argument 1
     already split off (without the program's name), 0 when the result is the whole
     command line as one string, program name first. Never null. */
  const char *(*CMDLINE)(int *SPLIT);
  /* An existing file, for reading only, shared for reading. PLINVALID on failure.
     Shared for reading: while it is open, an opening for writing fails with 32 (a
     sharing violation), and so does this one while the file is open for writing. */
  PLHANDLE (*OPENREAD)(const char *NAME);
  /* A file for writing, shared for reading, created or emptied. PLINVALID on failure. */
  PLHANDLE (*CREATE)(const char *NAME);
  /* Up to N bytes; *GOT 0 with success means end of file. */
  int (*READ)(PLHANDLE H, void *BUF, uint32_t N, uint32_t *GOT);
  /* All N bytes unless it fails; *PUT tells how many reached the file. */
  int (*WRITE)(PLHANDLE H, const void *BUF, uint32_t N, uint32_t *PUT);
  /* The current position, in bytes from the start. */
  int (*POSITION)(PLHANDLE H, uint64_t *POS);
  /* The size in bytes; the position is left where it was. */
  int (*SIZE)(PLHANDLE H, uint64_t *SIZE);
  /* The result is of no use to the caller and is not reported. */
  void (*CLOSE)(PLHANDLE H);
  /* The Windows system error number of the last failed call, never 0 after a failure. */
  uint32_t (*LASTERROR)(void);
  /* Ends the process; does not return. */
  void (*EXIT)(uint32_t STATUS);
};

extern const struct PLATFORM *const PL;

#endif
