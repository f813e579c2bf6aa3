// genkey: a new key from the system's secure random source, saved to a key file.
#pragma once

#include <iosfwd>

#include "cli/arguments.h"

namespace cli {

// Writes the key file `arguments.names[0]`; an existing file only with --force.
// Returns the exit status; a failure is one line on `errors`.
int writeNewKeyFile(const Arguments& arguments, std::ostream& errors);

}  // namespace cli
