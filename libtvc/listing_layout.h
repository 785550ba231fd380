/* How midi2tvc lays out the data lines of its listing, for midi2tvc, which writes them,
 * and for the companions, which write and count them the same way. */
#ifndef TVC_LISTING_LAYOUT_H
#define TVC_LISTING_LAYOUT_H

enum {
  TVCFIRSTLINE = 300, /* the player's RESTORE 300 */
  TVCLINESTEP = 10,
  TVCLINEGROUPS = 20,
  /* TVC BASIC takes at most 250 characters on a line. A line this long or shorter
     still has room for a comma, the longest group "4047,76,4095,51" and its comma. */
  TVCLINEROOM = 233,
};

#endif
