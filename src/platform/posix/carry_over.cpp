#include "platform/posix/carry_over.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "platform/posix/output_internals.h"
#include "platform/posix/path_walk.h"
#include "platform/system_handle.h"

namespace platform::posix {

namespace {

// The group and other bits a file of group `group` may have so that it shares with no one
// `from` did not share with. Of the same group, `from`'s own bits; of another, whoever is
// in that group may have been in `from`'s group or among its others, so both get only what
// `from` granted its group and others alike.
mode_t bitsFor(const FileSharing& from, gid_t group) {
    if (from.group == static_cast<std::uint64_t>(group)) {
        return from.bits & 077;
    }
    const mode_t alike = (from.bits >> 3) & from.bits & 07;
    return (alike << 3) | alike;
}

// The group whose members the group bits of the file open as `to` (with status `status`)
// reach: its own group; with an access list, whose mask those bits are, the named users and
// groups too, who may be anyone: no group that a file's own bits were meant for.
gid_t sharingGroupOf(int to, const struct stat& status) {
    return hasAccessList(to) ? static_cast<gid_t>(-1) : status.st_gid;
}

// The file being replaced: its status from the descriptor held since it was found, and
// a descriptor for its attributes, opened without following links and checked to be that
// very file (held open, its identity cannot have passed to another). Read access is not
// needed: without it the descriptor serves lookups only, and its attributes are read
// through /proc.
struct ReplacedFile {
    SystemHandle fd;
    bool pathOnly = false;
    struct stat status {};
};

bool openReplaced(const OutputPlace& place, ReplacedFile& replaced) {
    struct stat held {};
    if (::fstat(place.found.get(), &held) != 0 || identityOf(held) != place.identity) {
        return false;
    }
    const int flags = O_NOFOLLOW | O_CLOEXEC;
    replaced.fd = SystemHandle(
        ::openat(folderOf(place), place.entry.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | flags));
    if (!replaced.fd.isOpen() && errno == EACCES) {
        replaced.fd = SystemHandle(::openat(folderOf(place), place.entry.c_str(), O_PATH | flags));
        replaced.pathOnly = true;
    }
    if (!replaced.fd.isOpen() || ::fstat(replaced.fd.get(), &replaced.status) != 0 ||
        !S_ISREG(replaced.status.st_mode) || identityOf(replaced.status) != place.identity) {
        return false;
    }
    replaced.status = held;
    return true;
}

ssize_t listAttributes(const ReplacedFile& file, char* names, std::size_t size) {
    return file.pathOnly ? ::listxattr(heldPath(file.fd.get()).c_str(), names, size)
                         : ::flistxattr(file.fd.get(), names, size);
}

ssize_t getAttribute(const ReplacedFile& file, const char* name, void* value, std::size_t size) {
    return file.pathOnly ? ::getxattr(heldPath(file.fd.get()).c_str(), name, value, size)
                         : ::fgetxattr(file.fd.get(), name, value, size);
}

// The names of the replaced file's extended attributes, each ending in a zero byte.
std::vector<char> attributeNames(const ReplacedFile& file) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        const ssize_t size = listAttributes(file, nullptr, 0);
        if (size <= 0) {
            return {};
        }
        std::vector<char> names(static_cast<std::size_t>(size));
        const ssize_t got = listAttributes(file, names.data(), names.size());
        if (got >= 0) {
            names.resize(static_cast<std::size_t>(got));
            return names;
        }
        if (errno != ERANGE) {
            return {};
        }
        // The list grew meanwhile: ask for its size again.
    }
    return {};
}

bool isUnsupported(int error) {
    return error == ENOTSUP || error == EOPNOTSUPP || error == EPERM || error == EACCES;
}

// The access control list travels as system.posix_acl_access and is copied last: setting
// it also sets the group bits of the mode to its mask. A copy the file system or our
// privileges refuse is skipped - except the access control list, whose loss would open
// the file to whoever the mask's bits, now group bits, admit.
constexpr std::string_view kAccessList = kAccessListName;

// In the kernel's form of an access list (a 4-byte version, then 8-byte entries of tag,
// permissions and id), the group class granting nothing: its mask, or where there is no
// mask its owning group's entry, set to no permissions.
void closeGroupClass(std::vector<char>& list) {
    constexpr unsigned kGroupObject = 0x04;
    constexpr unsigned kMask = 0x10;
    auto tagAt = [&list](std::size_t at) {
        return static_cast<unsigned>(static_cast<unsigned char>(list[at])) |
               static_cast<unsigned>(static_cast<unsigned char>(list[at + 1])) << 8;
    };
    bool hasMask = false;
    for (std::size_t at = 4; at + 8 <= list.size(); at += 8) {
        hasMask = hasMask || tagAt(at) == kMask;
    }
    for (std::size_t at = 4; at + 8 <= list.size(); at += 8) {
        if (tagAt(at) == (hasMask ? kMask : kGroupObject)) {
            list[at + 2] = 0;
            list[at + 3] = 0;
        }
    }
}

// 0 when copied (or skipped as unsupported), else the error.
int copyAttribute(const ReplacedFile& from, int to, const char* name, bool closeGroup) {
    // File capabilities were granted to the old content, as set-id bits were.
    if (std::string_view(name) == "security.capability") {
        return 0;
    }
    std::vector<char> value(256);
    ssize_t size = getAttribute(from, name, value.data(), value.size());
    if (size < 0 && errno == ERANGE) {
        size = getAttribute(from, name, nullptr, 0);
        if (size >= 0) {
            value.resize(static_cast<std::size_t>(size));
            size = getAttribute(from, name, value.data(), value.size());
        }
    }
    if (size < 0) {
        return errno == ENODATA || isUnsupported(errno) ? 0 : errno;
    }
    value.resize(static_cast<std::size_t>(size));
    const bool accessList = name == kAccessList;
    if (accessList && closeGroup) {
        closeGroupClass(value);
    }
    if (::fsetxattr(to, name, value.data(), value.size(), 0) == 0) {
        return 0;
    }
    return !accessList && isUnsupported(errno) ? 0 : errno;
}

// `withAccessList`: the access list too; else the new file keeps the one it has.
int copyAttributes(const ReplacedFile& from, int to, bool closeGroup, bool withAccessList) {
    const std::vector<char> names = attributeNames(from);
    bool accessList = false;
    for (std::size_t at = 0; at < names.size(); at += std::strlen(names.data() + at) + 1) {
        const char* name = names.data() + at;
        if (name == kAccessList) {
            accessList = withAccessList;
        } else if (const int error = copyAttribute(from, to, name, closeGroup); error != 0) {
            return error;
        }
    }
    return accessList ? copyAttribute(from, to, kAccessList.data(), closeGroup) : 0;
}

// The replaced file's owner where the system allows (the superuser replacing a user's
// file), else at least its group (a member of the group replacing a colleague's file).
// False when even the group could not be kept.
bool keepOwnership(int to, const struct stat& old) {
    struct stat current {};
    if (::fstat(to, &current) != 0) {
        return false;
    }
    if (current.st_uid == old.st_uid && current.st_gid == old.st_gid) {
        return true;
    }
    return ::fchown(to, old.st_uid, old.st_gid) == 0 ||
           ::fchown(to, static_cast<uid_t>(-1), old.st_gid) == 0;
}

// The access list the new file inherited from its folder's default one goes: a replacement
// has the replaced file's (copied afterwards, if it had one), a key file none.
void dropInheritedAccessList(int to) {
    ::fremovexattr(to, kAccessList.data());
}

// The replaced file's rules, as far as `to` may take them. In a folder others may write,
// the neighbour may have chosen which of the user's files sat at the name (renamed one of
// their 0640 files over their 0600 target, or moved it in from a group folder): the
// replacement then gets no more than the kernel gave it as a new file there (the umask, or
// the folder's default access list, which it keeps), and the replaced file's rules can
// only narrow that.
Status takeAccessOf(const OutputPlace& place, int to) {
    ReplacedFile replaced;
    if (!openReplaced(place, replaced)) {
        if (errno == ENOENT || errno == ELOOP || replaced.fd.isOpen()) {
            return Failure{Step::changed, EEXIST};
        }
        return Failure{Step::carryOver, errno};
    }
    struct stat asNew {};
    if (::fstat(to, &asNew) != 0) {
        return Failure{Step::carryOver, errno};
    }
    // There, the new file's owner and group stay those a new file gets: the group of a file
    // the neighbour chose could be theirs.
    const bool boundedByNewFile = place.foundInSharedFolder;
    const bool groupKept = boundedByNewFile || keepOwnership(to, replaced.status);
    if (!boundedByNewFile) {
        dropInheritedAccessList(to);
    }
    mode_t mode = replaced.status.st_mode & (groupKept ? 0777 : 0707);
    if (boundedByNewFile) {
        // The new file keeps its own group, so the replaced file's bits count for it only
        // as far as they granted the same people.
        const bool accessList = getAttribute(replaced, kAccessListName, nullptr, 0) > 0;
        const FileSharing agreed{
            accessList ? 0u : static_cast<unsigned>(replaced.status.st_mode & 077),
            static_cast<std::uint64_t>(replaced.status.st_gid)};
        mode = ((replaced.status.st_mode & 0700) | bitsFor(agreed, sharingGroupOf(to, asNew))) &
               asNew.st_mode;
    }
    if (::fchmod(to, mode) != 0) {
        return Failure{Step::carryOver, errno};
    }
    if (const int error = copyAttributes(replaced, to, !groupKept, !boundedByNewFile); error != 0) {
        return Failure{Step::carryOver, error};
    }
    return {};
}

}  // namespace

// The group and others keep no more than `place.sharedAtMost` and, for an input someone
// else may have chosen, than the input granted (with an access list, the group bits are its
// mask, which bounds every named entry).
Status limitSharing(const OutputPlace& place, int to) {
    struct stat status {};
    if (::fstat(to, &status) != 0) {
        return Failure{Step::carryOver, errno};
    }
    mode_t allowed = place.sharedAtMost;
    if (place.input) {
        allowed &= bitsFor(*place.input, sharingGroupOf(to, status));
    }
    const mode_t limited = status.st_mode & (07700 | allowed);
    if ((status.st_mode & 07777) != (limited & 07777) && ::fchmod(to, limited & 07777) != 0) {
        return Failure{Step::carryOver, errno};
    }
    return {};
}

Status giveAccessRules(const OutputPlace& place, int to, OutputAccess access) {
    if (access == OutputAccess::ownerOnly) {
        dropInheritedAccessList(to);
        if (::fchmod(to, S_IRUSR | S_IWUSR) != 0) {
            return Failure{Step::carryOver, errno};
        }
        return {};
    }
    // A new output keeps what the kernel gave it when it was made (see pending_output.cpp).
    if (place.kind == OutputKind::file) {
        if (Status taken = takeAccessOf(place, to); !taken) {
            return taken;
        }
    }
    return limitSharing(place, to);
}

}  // namespace platform::posix
