// genkey: a new key from the system's secure random source, saved to a key file.
#pragma once

#include "cli/arguments.h"
#include "cli/report.h"

namespace cli {

// Writes the key file `arguments.names[0]`; an existing file only with --force.
// Returns the exit status; a failure is one line through `report`.
int writeNewKeyFile(const Arguments& arguments, Report& report);

}  // namespace cli
