/* The eight player lines at the head of every listing midi2tvc writes, without their
 * CR LF. midi2tvc writes them; the companions check them. */
#ifndef TVC_PLAYER_LINES_H
#define TVC_PLAYER_LINES_H

enum { TVCPLAYERLINES = 8 };

static constexpr const char *TVCPLAYER[TVCPLAYERLINES] = {
    "220 RESTORE 300",
    "230 READ G,I",
    "240 if g=-1 then goto 295",
    "250 SOUND; PITCH G,DURATION 2,VOLUME 4",
    "270 SOUND; PITCH G,DURATION 2,VOLUME 6",
    "280 SOUND; PITCH G,DURATION I,VOLUME 8",
    "290 goto 230",
    "295 print\"VEGE\"",
};

#endif
