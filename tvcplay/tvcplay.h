// The tvcplay command: its options, its report and its exit status.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace tvcplay {

// args without the program name. The report goes to out, errors to err; returns the
// exit status (tvc::cli's).
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tvcplay
