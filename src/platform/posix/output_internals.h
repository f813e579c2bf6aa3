// What the POSIX output steps share: the place's folder descriptor and the removal of the
// pending file's private folder (and, through stat_identity.h, identities).
#pragma once

#include <sys/stat.h>
#include <sys/xattr.h>

#include <string>
#include <string_view>

#include "platform/output_steps.h"
#include "platform/posix/stat_identity.h"

namespace platform::posix {

inline int folderOf(const OutputPlace& place) {
    return place.directory.get();
}

inline int privateFolderOf(const PendingOutput& pending) {
    return pending.folder.get();
}

// The extended attribute that holds a file's access control list.
inline constexpr const char* kAccessListName = "system.posix_acl_access";

// Whether the file open as `descriptor` has an access control list (whose mask its group
// bits then are).
inline bool hasAccessList(int descriptor) {
    return ::fgetxattr(descriptor, kAccessListName, nullptr, 0) > 0;
}

// The pending file's name in its private folder: the output's name, shortened so that the
// private folder's name (below) stays one name the system takes.
inline std::string pendingFileName(const std::string& entry) {
    return entry.empty() ? std::string("output") : entry.substr(0, kPendingNamePart);
}

// The private folder of a pending output is ".NAME.ideacrypt-XXXXXX.tmp": hidden, and a
// leftover (after kill -9 or a power cut) says where it came from.
inline constexpr std::string_view kPrivateFolderMark = ".ideacrypt-";
inline constexpr std::size_t kPrivateFolderLetters = 6;
inline constexpr std::string_view kPrivateFolderSuffix = ".tmp";
// The leading "." and the rest after NAME.
static_assert(1 + kPrivateFolderMark.size() + kPrivateFolderLetters +
                  kPrivateFolderSuffix.size() <=
              kRoomForPendingAdditions);

inline std::string privateFolderPrefix(const std::string& entry) {
    std::string prefix = ".";
    prefix += pendingFileName(entry);
    prefix += kPrivateFolderMark;
    return prefix;
}

// Removes the pending file if it is still in the private folder, then the private folder
// if the place's directory still holds it under its name (another user with write access
// there may have moved it and put something of theirs at that name, which stays), and
// ends the removal on interrupt. `pending` is empty afterwards, its stream closed.
void removePendingOutput(PendingOutput& pending, const OutputPlace& place);

}  // namespace platform::posix
