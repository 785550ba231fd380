/* An in-memory back end, so that the fuzz target runs the whole tool in its own
 * process: "song.mid" reads from a buffer, "tvcsound.txt" and the console write into
 * buffers, standard input is at its end, and EXIT returns to MEMRUN. */
#ifndef PLATFORM_MEM_H
#define PLATFORM_MEM_H

#include <stddef.h>
#include <stdint.h>

enum { MEMCAP = 1 << 22 };

extern uint8_t MEMOUT[MEMCAP];  /* standard output */
extern uint32_t MEMOUTLEN;
extern uint8_t MEMLIST[MEMCAP]; /* the listing */
extern uint32_t MEMLISTLEN;
extern int MEMLISTMADE;         /* 1 once the listing was created */
extern uint32_t MEMSTATUS;      /* the exit status */

/* One run of midi2tvc on "song.mid" holding these bytes. */
void MEMRUN(const uint8_t *DATA, size_t SIZE);

#endif
