/* The checked I/O layer: the command line, the byte file, the text streams, the I/O
 * error code and the run-time error exit. It reaches the platform only through PL. */
#include "midi2tvc.h"

struct BFILE MIDI;
struct TFILE INPUT, OUTPUT, REPORT;
uint16_t IORES;
char ARG[NAMEMAX + 1];

static PLHANDLE STDH[3];
static uint32_t PLERR;    /* the platform error number being mapped */
static uint32_t EXITCODE; /* the exit status */

/* The error record, filled by IOCHECK. */
static uint16_t ERRCODE;
static void *ERRADDR;
enum { CHAINMAX = 9 };
static void *CALLS[CHAINMAX]; /* where each routine on the chain was called from */
static int NCALLS;
static void *ERRCHAIN[CHAINMAX];
static int NERRCHAIN;

static const uint8_t CRLF[2] = {13, 10};

/* ---- Error codes ----------------------------------------------------------- */

uint16_t MAPERR(uint32_t E) {
  uint16_t CODE;
  if (E >= 19 && E <= 31) CODE = (uint16_t)(E + 131);
  else if (E == 32 || E == 145 || E == 183) CODE = 5;
  else if (E == 112) CODE = 101;
  else CODE = (uint16_t)E;
  return CODE != 0 ? CODE : MAPERR(31); /* a failure must never read as success */
}

static void FAIL(uint16_t CODE) { IORES = CODE; }

/* The failed platform call's own reason. */
static void FAILPL(void) {
  PLERR = PL->LASTERROR();
  FAIL(MAPERR(PLERR));
  PLERR = 0;
}

static int ISDEVICE(PLHANDLE H) { return H == STDH[0] || H == STDH[1] || H == STDH[2]; }

/* ---- Command line ---------------------------------------------------------- */

static int ISBLANK(char CH) { return (unsigned char)CH >= 1 && (unsigned char)CH <= 32; }

/* Scans one argument from *P into OUT (when OUT is not null); *P moves past it. */
static void SCANARG(const char **P, char *OUT) {
  const char *S = *P;
  int QUOTED = 0, N = 0;
  while (*S != 0 && (QUOTED || !ISBLANK(*S))) {
    if (*S == '"') {
      if (S[1] == '"') S++; /* a doubled quote vanishes and leaves the state alone */
      else QUOTED = !QUOTED;
    } else if (OUT != 0 && N < NAMEMAX) {
      OUT[N++] = *S;
    }
    S++;
  }
  if (OUT != 0) OUT[N] = 0;
  *P = S;
}

static void SKIPBLANKS(const char **P) {
  while (ISBLANK(**P)) (*P)++;
}

void SPLIT(const char *CMDLINE, char *OUT) {
  const char *P = CMDLINE;
  OUT[0] = 0;
  SKIPBLANKS(&P);
  if (*P == 0) return;
  SCANARG(&P, 0); /* the program's name as typed */
  SKIPBLANKS(&P);
  if (*P == 0) return;
  SCANARG(&P, OUT);
}

static void COPYNAME(char *TO, const char *FROM) {
  int N = 0;
  for (; N < NAMEMAX && FROM[N] != 0; N++) TO[N] = FROM[N];
  TO[N] = 0;
}

/* ---- Binding and start-up -------------------------------------------------- */

void BINDB(struct BFILE *FB, const char *NAME) {
  FB->H = PLINVALID;
  FB->MODE = FMCLOSED;
  FB->RECSIZE = 1;
  COPYNAME(FB->NAME, NAME);
}

void BINDT(struct TFILE *T, const char *NAME) {
  T->H = PLINVALID;
  T->MODE = FMCLOSED;
  T->POS = T->END = 0;
  T->FLUSH = 0;
  COPYNAME(T->NAME, NAME);
}

static void OPENSTD(struct TFILE *T, int WHICH, int MODE) {
  BINDT(T, "");
  T->H = STDH[WHICH];
  T->MODE = MODE;
  T->FLUSH = MODE == FMOUTPUT;
}

void STARTUP(int argc, char **argv) {
  PL->START(argc, argv);
  for (int K = 0; K < 3; K++) STDH[K] = PL->STDHANDLE(K);
  OPENSTD(&INPUT, PLSTDIN, FMINPUT);
  OPENSTD(&OUTPUT, PLSTDOUT, FMOUTPUT);
  OPENSTD(&REPORT, PLSTDOUT, FMOUTPUT);
  int SPLITALREADY = 0;
  const char *CL = PL->CMDLINE(&SPLITALREADY);
  if (SPLITALREADY) COPYNAME(ARG, CL);
  else SPLIT(CL, ARG);
  IORES = 0;
  PLERR = 0;
  EXITCODE = 0;
  ERRCODE = 0;
  NCALLS = NERRCHAIN = 0;
}

/* ---- The byte file --------------------------------------------------------- */

void OPENB(struct BFILE *FB, uint32_t RECSIZE) {
  if (IORES != 0) return;
  FB->MODE = FMINOUT;
  if (FB->NAME[0] == 0) {
    FB->H = STDH[PLSTDOUT]; /* an empty name opens nothing */
  } else {
    FB->H = PL->OPENREAD(FB->NAME);
    if (FB->H == PLINVALID) {
      FB->MODE = FMCLOSED;
      FAILPL();
      return;
    }
  }
  FB->RECSIZE = RECSIZE;
}

void READB(struct BFILE *FB, uint8_t *V) {
  if (IORES != 0) return;
  if (FB->MODE == FMCLOSED) return FAIL(103);
  if (FB->MODE == FMOUTPUT) return FAIL(104);
  uint32_t GOT = 0;
  if (!PL->READ(FB->H, V, 1, &GOT) || GOT < 1) FAIL(100); /* end of file or a failed read */
}

int EOFB(struct BFILE *FB) {
  if (IORES != 0) return 0;
  if (FB->MODE == FMCLOSED) {
    FAIL(103);
    return 0;
  }
  uint64_t SIZE = 0, POS = 0;
  if (!PL->SIZE(FB->H, &SIZE) || !PL->POSITION(FB->H, &POS)) {
    FAILPL();
    return 0;
  }
  return SIZE / FB->RECSIZE <= POS / FB->RECSIZE;
}

void CLOSEB(struct BFILE *FB) {
  if (IORES != 0) return;
  if (FB->MODE == FMCLOSED) return FAIL(103);
  if (!ISDEVICE(FB->H)) PL->CLOSE(FB->H);
  FB->H = PLINVALID;
  FB->MODE = FMCLOSED;
}

/* ---- Text streams ---------------------------------------------------------- */

/* Hands the buffer to the platform; the buffer is empty afterwards in every case. */
static void WRITEOUT(struct TFILE *T) {
  uint32_t HELD = T->END, PUT = 0;
  T->END = 0;
  if (HELD == 0) return;
  if (!PL->WRITE(T->H, T->BUF, HELD, &PUT) || PUT < HELD) FAIL(101);
}

void CREATET(struct TFILE *T) {
  if (IORES != 0) return;
  T->MODE = FMOUTPUT;
  T->POS = T->END = 0;
  T->H = PL->CREATE(T->NAME);
  if (T->H == PLINVALID) {
    T->MODE = FMCLOSED;
    FAILPL();
    return;
  }
  T->FLUSH = ISDEVICE(T->H);
}

static int WRITABLE(struct TFILE *T) {
  if (IORES != 0) return 0;
  if (T->MODE == FMOUTPUT) return 1;
  FAIL(T->MODE == FMINPUT ? 105 : 103);
  return 0;
}

static void PUTBYTES(struct TFILE *T, const uint8_t *P, uint32_t N) {
  for (uint32_t K = 0; K < N && IORES == 0; K++) {
    if (T->END == TBUFSIZE) WRITEOUT(T); /* full, and more bytes remain */
    if (IORES == 0) T->BUF[T->END++] = P[K];
  }
}

void WRTS(struct TFILE *T, const char *S) {
  if (!WRITABLE(T)) return;
  uint32_t N = 0;
  while (S[N] != 0) N++;
  PUTBYTES(T, (const uint8_t *)S, N);
}

/* Decimal digits of V into the end of DIG; returns the first digit's index. */
static int DECIMAL(uint32_t V, uint8_t DIG[10]) {
  int K = 10;
  do {
    DIG[--K] = (uint8_t)('0' + V % 10);
    V /= 10;
  } while (V != 0);
  return K;
}

void WRTU(struct TFILE *T, uint32_t V) {
  if (!WRITABLE(T)) return;
  uint8_t DIG[10];
  int K = DECIMAL(V, DIG);
  PUTBYTES(T, DIG + K, (uint32_t)(10 - K));
}

void WRTI(struct TFILE *T, int32_t V) {
  if (!WRITABLE(T)) return;
  uint32_t MAG = (uint32_t)V;
  if (V < 0) {
    static const uint8_t MINUS = '-';
    PUTBYTES(T, &MINUS, 1);
    MAG = 0u - MAG;
  }
  uint8_t DIG[10];
  int K = DECIMAL(MAG, DIG);
  PUTBYTES(T, DIG + K, (uint32_t)(10 - K));
}

void WRTC(struct TFILE *T, char V) {
  if (!WRITABLE(T)) return;
  PUTBYTES(T, (const uint8_t *)&V, 1);
}

void ENDST(struct TFILE *T) {
  if (!WRITABLE(T)) return;
  if (T->FLUSH) WRITEOUT(T);
}

void ENDLN(struct TFILE *T) {
  if (!WRITABLE(T)) return;
  PUTBYTES(T, CRLF, 2);
  if (IORES == 0 && T->FLUSH) WRITEOUT(T);
}

void CLOSET(struct TFILE *T) {
  if (IORES != 0) return;
  if (T->MODE == FMCLOSED) return FAIL(103);
  if (T->MODE == FMOUTPUT) WRITEOUT(T); /* a failure sets 101 and the closing goes on */
  if (!ISDEVICE(T->H)) PL->CLOSE(T->H);
  T->H = PLINVALID;
  T->MODE = FMCLOSED;
  T->POS = T->END = 0;
}

/* Refills an empty input buffer; 0 at end of input or after a failure. */
static int FILL(struct TFILE *T) {
  if (T->POS < T->END) return 1;
  uint32_t GOT = 0;
  T->POS = T->END = 0;
  if (!PL->READ(T->H, T->BUF, TBUFSIZE, &GOT)) {
    PLERR = PL->LASTERROR();
    if (PLERR == 109) PLERR = 0; /* a broken pipe is the end of input */
    else FAILPL();
    return 0;
  }
  T->END = GOT;
  return GOT > 0;
}

void READLN(struct TFILE *T) {
  if (IORES != 0) return;
  if (T->MODE != FMINPUT) return FAIL(T->MODE == FMOUTPUT ? 104 : 103);
  while (FILL(T)) {
    uint8_t CH = T->BUF[T->POS];
    if (CH == 26) return; /* Ctrl-Z ends the input and stays unread */
    T->POS++;
    if (CH == 10) return;
    if (CH == 13) {
      if (FILL(T) && T->BUF[T->POS] == 10) T->POS++;
      return;
    }
  }
}

/* ---- The run-time error exit ----------------------------------------------- */

void ENTER(void *RETURNTO) {
  if (NCALLS < CHAINMAX) CALLS[NCALLS] = RETURNTO;
  NCALLS++;
}

void LEAVE(void) { NCALLS--; }

/* A 32-bit value that identifies a code address: its link-time address. */
static void WRTHEX8(struct TFILE *T, void *P) {
  static const char HEX[] = "0123456789ABCDEF";
  uint32_t V = (uint32_t)(uintptr_t)P;
  char S[9];
  for (int K = 7; K >= 0; K--, V >>= 4) S[K] = HEX[V & 15];
  S[8] = 0;
  WRTS(T, S);
}

static void WRITEREPORT(void) {
  WRTS(&REPORT, "Runtime error ");
  WRTU(&REPORT, ERRCODE);
  WRTS(&REPORT, " at $");
  WRTHEX8(&REPORT, ERRADDR);
  ENDLN(&REPORT);
  WRTS(&REPORT, "  $");
  WRTHEX8(&REPORT, ERRADDR);
  ENDLN(&REPORT);
  for (int K = NERRCHAIN - 1; K >= 0; K--) {
    WRTS(&REPORT, "  $");
    WRTHEX8(&REPORT, ERRCHAIN[K]);
    ENDLN(&REPORT);
  }
  ENDLN(&REPORT);
}

static void EXITSEQ(void) {
  if (ERRCODE != 0) WRITEREPORT();
  WRITEOUT(&OUTPUT);
  WRITEOUT(&REPORT);
  PL->EXIT(EXITCODE);
  for (;;) {
  }
}

__attribute__((noinline)) void IOCHECK(void) {
  if (IORES == 0) return;
  void *AT = __builtin_return_address(0); /* right after the failing check */
  uint16_t CODE = IORES;
  IORES = 0;
  ERRCODE = CODE;
  ERRADDR = AT;
  NERRCHAIN = NCALLS < CHAINMAX ? NCALLS : CHAINMAX;
  for (int K = 0; K < NERRCHAIN; K++) ERRCHAIN[K] = CALLS[K];
  EXITCODE = CODE;
  EXITSEQ();
}

void HALT(void) {
  EXITCODE = 0;
  EXITSEQ();
}
