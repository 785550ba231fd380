// The seam on POSIX systems: os.h's calls over the C library and the system calls.
#include "os.h"

// Arguments and console

#include <cstdio>

namespace tvc::os {

void start_console() {}  // terminals take UTF-8 as the program writes it

void end_console() {}

std::vector<std::string> program_arguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);  // names are bytes, as the user gave them
}

bool owns_console() { return false; }  // a terminal outlives the programs run in it

void wait_for_enter() {
  for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar()) {
  }
}

}  // namespace tvc::os
