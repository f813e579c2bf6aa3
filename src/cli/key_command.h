// genkey: a new key from the system's secure random source, saved to a key file.
#pragma once

#include <iosfwd>

#include "cli/arguments.h"
#include "terminal/language.h"

namespace cli {

// Writes the key file `arguments.names[0]`; an existing file only with --force.
// Returns the exit status; a failure is one line on `errors`, in `language`.
int writeNewKeyFile(const Arguments& arguments, terminal::Language language, std::ostream& errors);

}  // namespace cli
