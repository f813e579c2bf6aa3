// The pending output on Windows (output_steps.h declares it for the output object, which
// holds it only through the steps): an owner-only file beside the name, open for writing
// until the commit, renamed and removed by its whole path.
#pragma once

#include <cstdio>
#include <string>

#include "platform/file_identity.h"
#include "platform/output_steps.h"

namespace platform {

struct PendingOutput {
    PendingOutput() = default;
    // Closes the stream and removes the file, unless it was committed.
    ~PendingOutput();
    PendingOutput(const PendingOutput&) = delete;
    PendingOutput& operator=(const PendingOutput&) = delete;

    std::FILE* stream = nullptr;  // null once closed for the commit
    // Its final path, which reaches it whatever its length; empty once it has taken the
    // name, when nothing of it is left to remove.
    std::string path;
    FileIdentity identity;
};

}  // namespace platform
