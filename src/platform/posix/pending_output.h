// The pending output on POSIX systems (output_steps.h declares it for the output object,
// which holds it only through the steps): the file, in its private folder, open for
// writing until the commit.
#pragma once

#include <cstdio>

#include "platform/file_identity.h"
#include "platform/output_steps.h"
#include "platform/posix/private_folder.h"

namespace platform {

struct PendingOutput {
    PendingOutput() = default;
    // Closes the stream; the private folder then removes what is left of it.
    ~PendingOutput();
    PendingOutput(const PendingOutput&) = delete;
    PendingOutput& operator=(const PendingOutput&) = delete;

    posix::PrivateFolder folder;
    std::FILE* stream = nullptr;  // the pending file; null once closed for the commit
    FileIdentity identity;        // the pending file's
};

}  // namespace platform
