/*
 * Hands the arguments and standard streams to run, whose result becomes the exit status.
 */
#include <iostream>

#include "app.h"

int main(int argc, char** argv) {
  // The + 1 leaves out argv[0], the program's name.
  return tvcmelody::run(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
