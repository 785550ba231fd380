/*
 * Passes the arguments and tvcsong::run to tvc::cli::main, whose result is the exit status.
 */
#include "app.h"
#include "cli.h"

int main(int argc, char** argv) { return tvc::cli::main(argc, argv, tvcsong::run); }
