// The tvcsong command: its options, its report and its exit status.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace tvcsong {

// args without the program name. The report goes to out, warnings and errors to err;
// returns the exit status (tvc::cli's).
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tvcsong
