/* midi2tvc: the working values shared by the driver and the listing writer, and the
 * operations of the checked I/O layer.
 *
 * No operation returns a failure. A failing one leaves a number in IORES and every
 * operation after it does nothing; the caller performs IOCHECK right after each
 * operation, and IOCHECK ends the run with the run-time error report. */
#ifndef MIDI2TVC_H
#define MIDI2TVC_H

#include <stdint.h>

#include "platform.h"

/* ---- Working values -------------------------------------------------------- */

extern uint8_t A;      /* a byte of the search; the first byte of a note group */
extern uint8_t B;      /* the note-on velocity, or 0x2F of the end marker */
extern uint8_t C;      /* the first duration byte, or 0x00 of the end marker */
extern uint8_t C2;     /* the second duration byte, after 0x81 */
extern uint8_t D;      /* the release's note number, ignored */
extern uint8_t E;      /* the release's velocity, ignored */
extern uint8_t G;      /* the gap: ticks from the release to the next note-on */
extern uint8_t I;      /* the driver's header skip counter */
extern uint16_t W;     /* the note's duration in ticks */
extern uint16_t SG;    /* note groups written so far */
extern uint16_t DTNUM; /* the BASIC line number of the next data line */
extern uint8_t DN;     /* note groups on the data line being written */
extern uint8_t LL;     /* characters on the data line being written */
extern uint8_t OVF;    /* 1 when the melody had more groups than SG can count */

extern const uint16_t SOUND[77]; /* pitch codes of MIDI notes 31 to 107 */

/* Writes the listing "tvcsound.txt" from the note groups behind the 0x90 byte. */
void CONVERT(void);

/* ---- Files and streams ----------------------------------------------------- */

enum { FMCLOSED, FMINPUT, FMOUTPUT, FMINOUT };
enum { NAMEMAX = 255, TBUFSIZE = 256 };

/* A file read one record at a time, straight into the caller's variable. */
struct BFILE {
  PLHANDLE H;
  int MODE;
  uint32_t RECSIZE;
  char NAME[NAMEMAX + 1];
};

/* A text file or console stream with a 256-byte buffer; lines end with CR LF. */
struct TFILE {
  PLHANDLE H;
  int MODE;
  uint32_t POS; /* input: next byte to take */
  uint32_t END; /* bytes held in BUF */
  uint8_t BUF[TBUFSIZE];
  char NAME[NAMEMAX + 1];
  int FLUSH; /* write out at every line end: exactly the device handles */
};

extern struct BFILE MIDI;
extern struct TFILE F;
extern struct TFILE INPUT;  /* standard input */
extern struct TFILE OUTPUT; /* standard output: the console messages */
extern struct TFILE REPORT; /* standard output: the run-time error report */

extern uint16_t IORES; /* the I/O error code: 0, or the first failure's number */
extern char ARG[NAMEMAX + 1]; /* the first command-line argument */

/* ---- Operations ------------------------------------------------------------ */

void STARTUP(int argc, char **argv); /* standard streams, argument, IORES 0 */
void BINDB(struct BFILE *FB, const char *NAME);
void BINDT(struct TFILE *T, const char *NAME);
void OPENB(struct BFILE *FB, uint32_t RECSIZE); /* existing file, read access */
void READB(struct BFILE *FB, uint8_t *V);
int EOFB(struct BFILE *FB); /* 1 when the position is at or past the size */
void CLOSEB(struct BFILE *FB);
void CREATET(struct TFILE *T);
void WRTS(struct TFILE *T, const char *S);
void WRTU(struct TFILE *T, uint32_t V);
void WRTI(struct TFILE *T, int32_t V);
void WRTC(struct TFILE *T, char V);
void ENDST(struct TFILE *T); /* the end of a write statement that ends no line */
void ENDLN(struct TFILE *T);
void CLOSET(struct TFILE *T);
void READLN(struct TFILE *T); /* one line of input, discarded */
void IOCHECK(void);
void HALT(void); /* the normal end: exit status 0 */

/* The whole conversion, after STARTUP; it ends the process and does not return. */
void DRIVER(void);

/* The routines on the report's call chain note where they were called from. */
void ENTER(void *RETURNTO);
void LEAVE(void);

/* ---- Pure helpers, exposed for the unit tests ------------------------------ */

/* Argument 1 of a Windows command line, cut to NAMEMAX characters. */
void SPLIT(const char *CMDLINE, char *OUT);
/* The I/O error code for a Windows system error number. */
uint16_t MAPERR(uint32_t PLERR);

#endif
