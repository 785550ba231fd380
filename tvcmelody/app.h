// The tvcmelody command: its options, its reports and its exit status.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace tvcmelody {

// args without the program name. Reports go to out, errors and warnings to err; returns
// the exit status (tvc::cli's).
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tvcmelody
