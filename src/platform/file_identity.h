// Which file an open stream reaches, so that a job can see that the file it reads is the one
// its output found, whatever names (a link, "./x", a redirected stream) led to them.
#pragma once

#include <cstdio>
#include <optional>

#include "platform/output_steps.h"

namespace platform {

// The regular file open as `stream`; nullopt for a directory, a device, a console or a
// pipe. (What a name leads to is found by the walk of an output or an input, never here.)
std::optional<FileIdentity> identityOf(std::FILE* stream);

}  // namespace platform
