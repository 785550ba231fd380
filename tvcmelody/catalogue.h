// What --list prints: the parts of a file and its tempo changes.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "parts.h"
#include "smf.h"

namespace tvcmelody {

void print_catalogue(const std::string& path, const Smf& smf, const std::vector<Part>& parts, std::ostream& out);

}  // namespace tvcmelody
