// The identity of what a stat structure describes, on POSIX systems.
#pragma once

#include <sys/stat.h>

#include "platform/file_identity.h"

namespace platform::posix {

inline FileIdentity identityOf(const struct stat& status) {
    return FileIdentity{static_cast<std::uint64_t>(status.st_dev),
                        static_cast<std::uint64_t>(status.st_ino)};
}

}  // namespace platform::posix
