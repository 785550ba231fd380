// Writing an output file whole or not at all.
#pragma once

#include <string>

#include "tokenise.h"

namespace tvccas {

// Writes the bytes to a temporary file in the output's directory and renames it onto
// the path, so a failure leaves neither a half file nor a changed old one.
// Throws std::system_error naming the path on failure.
void write_file_atomically(const std::string& path, const Bytes& bytes);

}  // namespace tvccas
