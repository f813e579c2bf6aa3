// What the POSIX output steps share: the place's folder descriptor and the access-list
// check (and, through stat_identity.h, identities).
#pragma once

#include <sys/stat.h>
#include <sys/xattr.h>

#include "platform/output_steps.h"
#include "platform/posix/stat_identity.h"

namespace platform::posix {

inline int folderOf(const OutputPlace& place) {
    return place.directory.get();
}

// The extended attribute that holds a file's access control list.
inline constexpr const char* kAccessListName = "system.posix_acl_access";

// Whether the file open as `descriptor` has an access control list (whose mask its group
// bits then are).
inline bool hasAccessList(int descriptor) {
    return ::fgetxattr(descriptor, kAccessListName, nullptr, 0) > 0;
}

}  // namespace platform::posix
