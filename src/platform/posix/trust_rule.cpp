#include "platform/posix/trust_rule.h"

namespace platform::posix {

namespace {

bool trustedOwner(const struct stat& node, uid_t user) {
    return node.st_uid == user || node.st_uid == 0;
}

bool othersMayWrite(const struct stat& folder) {
    return (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

}  // namespace

Trail afterLookupIn(Trail trail, const struct stat& folder, uid_t user) {
    const bool foreignOwner = !trustedOwner(folder, user);
    const bool sticky = (folder.st_mode & S_ISVTX) != 0;
    trail.othersMayRename =
        trail.othersMayRename || foreignOwner || (othersMayWrite(folder) && !sticky);
    trail.shared = trail.othersMayRename || othersMayWrite(folder);
    return trail;
}

Verdict judge(const Trail& trail, const struct stat& node, WalkPurpose purpose, uid_t user) {
    const bool trusted = trustedOwner(node, user);
    if (S_ISDIR(node.st_mode)) {
        return !trail.shared || trusted ? Verdict::follow : Verdict::readOnly;
    }
    if (S_ISLNK(node.st_mode)) {
        return !trail.shared ? Verdict::follow : Verdict::refuse;
    }
    if (!trail.shared) {
        return Verdict::use;
    }
    const bool oneName = node.st_nlink == 1;
    if (S_ISREG(node.st_mode)) {
        if (purpose == WalkPurpose::read) {
            return oneName ? Verdict::use : Verdict::refuse;
        }
        return trusted ? Verdict::use : Verdict::readOnly;
    }
    // A pipe, socket or device receives no output there: one of the user's may have been
    // moved to the name, and whoever may open it for reading would get what is written.
    if (purpose == WalkPurpose::write) {
        return Verdict::refuse;
    }
    return trusted && oneName ? Verdict::use : Verdict::refuse;
}

}  // namespace platform::posix
