/* The entry point: the checked I/O layer's start-up, then the driver, which ends the
 * process itself. Kept apart so that other builds run the same driver their own way. */
#include "midi2tvc.h"

int main(int argc, char **argv) {
  STARTUP(argc, argv);
  DRIVER();
  return 0;
}
