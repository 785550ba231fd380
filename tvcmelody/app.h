// The tvcmelody command: its options, its reports and its exit status.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace tvcmelody {

// Exit statuses: 0 done, 1 the input or output failed (nothing written), 2 the
// command line is wrong.
inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// args without the program name. Reports go to out, errors and warnings to err.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tvcmelody
