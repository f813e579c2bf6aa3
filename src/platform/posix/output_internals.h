// What the POSIX output steps share: the place's folder descriptor, identities, and the
// check that the pending name still holds the pending file.
#pragma once

#include <sys/stat.h>

#include "platform/output_steps.h"

namespace platform::posix {

inline int folderOf(const OutputPlace& place) {
    return static_cast<int>(place.directory.value());
}

inline FileIdentity identityOf(const struct stat& status) {
    return FileIdentity{static_cast<std::uint64_t>(status.st_dev),
                        static_cast<std::uint64_t>(status.st_ino)};
}

// The pending name still holds our file: in a folder others may write, it could have been
// moved away and something else put there.
bool stillOurs(const OutputPlace& place, const PendingOutput& pending);

}  // namespace platform::posix
