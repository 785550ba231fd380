/* The driver: the command-line argument, the console dialogue, the header skip, the
 * track search, the final wait and the normal end. */
#include "midi2tvc.h"

uint8_t I;

/* The 14-byte header chunk and the 8-byte header of the first track chunk. */
enum { HEADERLEN = 22, NOTEON = 0x90 };

__attribute__((always_inline)) static inline void SAY(const char *TEXT) {
  WRTS(&OUTPUT, TEXT);
  IOCHECK();
  ENDLN(&OUTPUT);
  IOCHECK();
}

/* Reads up to the first 0x90 byte, or to the end of the file. */
__attribute__((always_inline)) static inline void SEARCH(void) {
  for (;;) {
    READB(&MIDI, &A);
    IOCHECK();
    if (A == NOTEON) return;
    int ATEND = EOFB(&MIDI);
    IOCHECK();
    if (ATEND) return;
  }
}

__attribute__((noinline)) void DRIVER(void) {
  ENTER(__builtin_return_address(0));
  BINDB(&MIDI, ARG);
  WRTS(&OUTPUT, "Open: ");
  IOCHECK();
  WRTS(&OUTPUT, ARG);
  IOCHECK();
  ENDLN(&OUTPUT);
  IOCHECK();
  OPENB(&MIDI, 1);
  IOCHECK();
  for (I = 1; I <= HEADERLEN; I++) {
    READB(&MIDI, &A);
    IOCHECK();
  }
  SAY("Looking for track...");
  SEARCH();
  int ATEND = EOFB(&MIDI);
  IOCHECK();
  if (ATEND) {
    SAY("TRACK NOT FOUND!");
  } else {
    CONVERT();
    if (OVF) SAY("Too many notes: the listing holds the first 65535.");
  }
  SAY("End.");
  READLN(&INPUT);
  IOCHECK();
  CLOSEB(&MIDI);
  IOCHECK();
  LEAVE();
  HALT();
}
