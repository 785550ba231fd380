/* The least a conversion can cost under midi2tvc's design: the same system calls on
 * the same file, with none of the work between them.
 *
 *   bench_floor FILE LISTINGBYTES < /dev/null
 *
 * It opens FILE, checks it is no directory and takes its shared lock, skips the 22
 * header bytes with one-byte reads, then searches for 0x90 with one one-byte read, one
 * size query (fstat) and one position query (lseek) per byte. Behind a 0x90 it walks
 * the note groups with one-byte reads and one end test per group, and writes
 * LISTINGBYTES bytes to tvcsound.txt in 256-byte blocks (opened, locked and only then
 * emptied): the size of the listing midi2tvc wrote for the file. The console lines are
 * one write each, the final wait one read of standard input. Only what the tool's job
 * cannot do without is left. */
#include <fcntl.h>
#include <signal.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

enum { HEADERLEN = 22, NOTEON = 0x90, BLOCK = 256 };

static int MIDI = -1;

static void say(const char *text) {
  char line[512];
  size_t n = strlen(text);
  if (n > sizeof line - 2) n = sizeof line - 2;
  memcpy(line, text, n);
  line[n] = '\r';
  line[n + 1] = '\n';
  if (write(1, line, n + 2) < 0) _exit(3);
}

static uint8_t byte(void) {
  uint8_t b = 0;
  if (read(MIDI, &b, 1) != 1) _exit(4);
  return b;
}

/* The design's end test: the size and the position, asked afresh. */
static int at_end(void) {
  struct stat st;
  if (fstat(MIDI, &st) != 0) _exit(5);
  off_t pos = lseek(MIDI, 0, SEEK_CUR);
  if (pos < 0) _exit(5);
  return st.st_size <= pos;
}

static int search(void) {
  for (;;) {
    if (byte() == NOTEON) return 1;
    if (at_end()) return 0;
  }
}

/* Note, velocity, duration (0x81 and one more byte from 128 on), note, 0, gap; the
   end-of-track event FF 2F 00 ends the melody. */
static void walk_groups(void) {
  for (;;) {
    uint8_t a = byte(), b = byte(), c = byte();
    if (a == 0xFF && b == 0x2F && c == 0x00) return;
    if (c == 0x81) byte();
    byte();
    byte();
    byte();
    if (at_end()) return;
  }
}

static void write_listing(unsigned long bytes) {
  static char block[BLOCK];
  memset(block, '0', sizeof block);
  int out = open("tvcsound.txt", O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
  struct stat st;
  if (out < 0 || flock(out, LOCK_EX | LOCK_NB) != 0 || fstat(out, &st) != 0) _exit(6);
  if (S_ISREG(st.st_mode) && ftruncate(out, 0) != 0) _exit(6);
  while (bytes > 0) {
    size_t n = bytes < BLOCK ? bytes : BLOCK;
    if (write(out, block, n) != (ssize_t)n) _exit(6);
    bytes -= n;
  }
  close(out);
}

int main(int argc, char **argv) {
  if (argc != 3) _exit(2);
  unsigned long listing = strtoul(argv[2], 0, 10);
  signal(SIGPIPE, SIG_IGN);
  char open_line[300] = "Open: ";
  strncat(open_line, argv[1], sizeof open_line - 7);
  say(open_line);
  MIDI = open(argv[1], O_RDONLY | O_NOCTTY | O_CLOEXEC);
  struct stat st;
  if (MIDI < 0 || fstat(MIDI, &st) != 0 || S_ISDIR(st.st_mode)) _exit(2);
  if (flock(MIDI, LOCK_SH | LOCK_NB) != 0) _exit(5);
  for (int i = 0; i < HEADERLEN; i++) byte();
  say("Looking for track...");
  search();
  if (at_end()) {
    say("TRACK NOT FOUND!");
  } else {
    walk_groups();
    write_listing(listing);
  }
  say("End.");
  char wait[BLOCK];
  if (read(0, wait, sizeof wait) < 0) _exit(7);
  close(MIDI);
  _exit(0);
}
