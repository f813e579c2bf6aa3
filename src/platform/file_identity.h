// Which file a name or an open stream reaches, so that two different names (a link, "./x")
// or a name and a redirected standard stream can be seen to be one file.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "platform/output_steps.h"

namespace platform {

// The regular file `name` reaches (links followed); nullopt for nothing, a directory, a
// device or a pipe.
std::optional<FileIdentity> identityOf(const std::string& name);

// The same for the file open as `stream`.
std::optional<FileIdentity> identityOf(std::FILE* stream);

}  // namespace platform
