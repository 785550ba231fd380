// The companions' one seam to the operating system: os_posix.cpp on POSIX systems,
// os_win32.cpp on Windows, one of them compiled. Nothing above this header knows which
// platform it runs on.
#pragma once

// Arguments and console

#include <string>
#include <vector>

namespace tvc::os {

// Once, first: a console shows what the program prints as UTF-8.
void start_console();
// Last: the console is left as start_console found it.
void end_console();
// The program's arguments after its name, as UTF-8; argc and argv as main received them.
std::vector<std::string> program_arguments(int argc, char** argv);
// Whether the console belongs to this program alone, as when it was started from
// Explorer: its window closes as soon as the program ends.
bool owns_console();
// Returns when a line or the end of standard input comes.
void wait_for_enter();

}  // namespace tvc::os
