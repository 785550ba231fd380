/* The listing writer: the player lines, the note groups read from MIDI, the pitch-code
 * table, the data lines and the end pair. */
#include "midi2tvc.h"
#include "listing_layout.h"
#include "player_lines.h"

uint8_t A, B, C, C2, D, E, G, DN, LL, OVF;
uint16_t W, SG, DTNUM;
struct TFILE F;

/* Pitch codes round(4096 - 195312.5 / f) of MIDI notes 31 to 107, equal temperament
   with A = 440 Hz; 195312.5 Hz is the TVC's tone clock. */
const uint16_t SOUND[77] = {
    110,  334,  545,  744,  932,  1110, 1277, 1436, 1585, 1726, /* 31-40 */
    1859, 1984, 2103, 2215, 2320, 2420, 2514, 2603, 2687, 2766, /* 41-50 */
    2840, 2911, 2977, 3040, 3099, 3155, 3208, 3258, 3305, 3349, /* 51-60 */
    3391, 3431, 3468, 3503, 3537, 3568, 3598, 3626, 3652, 3677, /* 61-70 */
    3701, 3723, 3744, 3763, 3782, 3800, 3816, 3832, 3847, 3861, /* 71-80 */
    3874, 3887, 3898, 3909, 3920, 3930, 3939, 3948, 3956, 3964, /* 81-90 */
    3971, 3978, 3985, 3991, 3997, 4003, 4008, 4013, 4018, 4022, /* 91-100 */
    4026, 4030, 4034, 4037, 4041, 4044, 4047,                   /* 101-107 */
};

enum {
  FIRSTLINE = TVCFIRSTLINE,
  LINESTEP = TVCLINESTEP,
  LINEGROUPS = TVCLINEGROUPS,
  LINEROOM = TVCLINEROOM,
  REST = 4095,
  LOWNOTE = 31,
  HIGHNOTE = 107,
  MAXGROUPS = 65535,
};


static uint8_t DIGITS(uint32_t V) {
  uint8_t N = 1;
  while (V >= 10) {
    V /= 10;
    N++;
  }
  return N;
}

/* A note without a table entry plays as a rest for its duration. */
static uint16_t PITCHCODE(uint8_t NOTE) {
  return NOTE >= LOWNOTE && NOTE <= HIGHNOTE ? SOUND[NOTE - LOWNOTE] : (uint16_t)REST;
}

/* Inlined, so that a failing check reports its place in CONVERT. */
__attribute__((always_inline)) static inline void BEGINLINE(void) {
  WRTU(&F, DTNUM);
  IOCHECK();
  WRTS(&F, " data ");
  IOCHECK();
  ENDST(&F);
  IOCHECK();
  LL = (uint8_t)(DIGITS(DTNUM) + 6);
  DTNUM += LINESTEP;
}

__attribute__((always_inline)) static inline void READGROUPBYTE(uint8_t *V) {
  READB(&MIDI, V);
  IOCHECK();
}

__attribute__((noinline)) void CONVERT(void) {
  ENTER(__builtin_return_address(0));
  SG = 0;
  DTNUM = FIRSTLINE;
  DN = 0;
  OVF = 0;
  BINDT(&F, "tvcsound.txt");
  CREATET(&F);
  IOCHECK();
  for (int K = 0; K < TVCPLAYERLINES; K++) {
    WRTS(&F, TVCPLAYER[K]);
    IOCHECK();
    ENDLN(&F);
    IOCHECK();
  }
  for (;;) {
    if (DN == 0) BEGINLINE();
    READGROUPBYTE(&A);
    READGROUPBYTE(&B);
    READGROUPBYTE(&C);
    if (A == 0xFF && B == 0x2F && C == 0x00) break; /* end of track */
    if (SG == MAXGROUPS) { /* SG must not wrap: keep the first 65535 */
      OVF = 1;
      break;
    }
    W = C;
    if (C == 0x81) {
      READGROUPBYTE(&C2);
      W = (uint16_t)(128 + C2);
    }
    READGROUPBYTE(&D);
    READGROUPBYTE(&E);
    READGROUPBYTE(&G);
    uint16_t CODE = PITCHCODE(A);
    WRTU(&F, CODE);
    IOCHECK();
    WRTC(&F, ',');
    IOCHECK();
    WRTU(&F, W / 5u);
    IOCHECK();
    ENDST(&F);
    IOCHECK();
    SG++;
    DN++;
    LL = (uint8_t)(LL + DIGITS(CODE) + 1 + DIGITS(W / 5u));
    if (G != 0) {
      WRTS(&F, ",4095,");
      IOCHECK();
      WRTU(&F, G / 5u);
      IOCHECK();
      ENDST(&F);
      IOCHECK();
      LL = (uint8_t)(LL + 6 + DIGITS(G / 5u));
    }
    if (DN < LINEGROUPS && LL <= LINEROOM) {
      WRTC(&F, ',');
      IOCHECK();
      ENDST(&F);
      IOCHECK();
      LL++;
    } else {
      ENDLN(&F);
      IOCHECK();
      DN = 0;
    }
    int ATEND = EOFB(&MIDI);
    IOCHECK();
    if (ATEND) {
      if (DN == 0) BEGINLINE(); /* the end pair must stand on a numbered line */
      break;
    }
  }
  WRTS(&F, "-1,-1");
  IOCHECK();
  ENDLN(&F);
  IOCHECK();
  CLOSET(&F);
  IOCHECK();
  LEAVE();
}
