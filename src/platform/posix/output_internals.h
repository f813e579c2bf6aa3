// What the POSIX output steps share: the place's folder descriptor, identities, and the
// removal of the pending file's private folder.
#pragma once

#include <sys/stat.h>

#include "platform/output_steps.h"

namespace platform::posix {

inline int folderOf(const OutputPlace& place) {
    return static_cast<int>(place.directory.value());
}

inline int privateFolderOf(const PendingOutput& pending) {
    return static_cast<int>(pending.folder.value());
}

inline FileIdentity identityOf(const struct stat& status) {
    return FileIdentity{static_cast<std::uint64_t>(status.st_dev),
                        static_cast<std::uint64_t>(status.st_ino)};
}

// Removes the pending file if it is still in the private folder, then the private folder
// if the place's directory still holds it under its name (another user with write access
// there may have moved it and put something of theirs at that name, which stays), and
// ends the removal on interrupt. `pending` is empty afterwards, its stream closed.
void removePendingOutput(PendingOutput& pending, const OutputPlace& place);

}  // namespace platform::posix
