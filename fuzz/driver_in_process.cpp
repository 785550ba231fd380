/* The driver, with its entry point renamed so that MEMRUN can call it run after run. */
#define main MIDI2TVCMAIN
#include "driver.cpp"
