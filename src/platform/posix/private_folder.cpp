#include "platform/posix/private_folder.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "platform/output_steps.h"
#include "platform/output_test_hook.h"
#include "platform/posix/interrupt_removal.h"
#include "platform/posix/path_walk.h"
#include "platform/posix/stat_identity.h"

namespace platform::posix {

namespace {

// ".NAME.ideacrypt-XXXXXX.tmp": hidden, and a leftover (after kill -9 or a power cut) says
// where it came from.
constexpr std::string_view kMark = ".ideacrypt-";
constexpr std::size_t kLetters = 6;
constexpr std::string_view kSuffix = ".tmp";
// The leading "." and the rest after NAME.
static_assert(1 + kMark.size() + kLetters + kSuffix.size() <= kRoomForPendingAdditions);
// Another name is tried when one is taken, up to this many.
constexpr int kAttempts = 100;

// The pending file's name in its private folder: the output's name, shortened so that the
// private folder's name stays one name the system takes.
std::string fileEntryFor(const std::string& outputEntry) {
    return outputEntry.empty() ? std::string("output") : outputEntry.substr(0, kPendingNamePart);
}

// What the private folders of the output `outputEntry` are named before their letters.
std::string prefixFor(const std::string& outputEntry) {
    std::string prefix = ".";
    prefix += fileEntryFor(outputEntry);
    prefix += kMark;
    return prefix;
}

// Six letters or digits that another process cannot guess ahead.
std::string randomLetters() {
    if (const char* fixed = testing::pendingLetters()) {
        return fixed;
    }
    static constexpr std::string_view kAlphabet =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char bytes[kLetters] = {};
    if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        // Unpredictable enough to avoid collisions; mkdirat refuses a taken name anyway.
        auto mixed = static_cast<std::uint64_t>(
            std::chrono::steady_clock::now().time_since_epoch().count() ^ ::getpid());
        for (auto& byte : bytes) {
            mixed = mixed * 6364136223846793005u + 1442695040888963407u;
            byte = static_cast<unsigned char>(mixed >> 56);
        }
    }
    std::string letters;
    for (const unsigned char byte : bytes) {
        letters += kAlphabet[byte % kAlphabet.size()];
    }
    return letters;
}

// The extended attribute `name` of the folder open as `folder` into `into` (or its size,
// when `into` is empty), as fgetxattr gives it: a folder open for lookups only (mode 0333)
// is read through the name of its descriptor, which holds it.
ssize_t folderAttribute(int folder, const char* name, std::vector<char>& into) {
    ssize_t size = ::fgetxattr(folder, name, into.data(), into.size());
    if (size < 0 && errno == EBADF) {
        size = ::getxattr(heldPath(folder).c_str(), name, into.data(), into.size());
    }
    return size;
}

// The access list a folder gives what is made in it (its default one), as the kernel keeps
// it, whatever its length; empty when it has none or the file system has no access lists,
// nothing when it cannot be read (the two folders are then not known to give the same).
std::optional<std::vector<char>> defaultAccessList(int folder) {
    constexpr const char* kDefaultList = "system.posix_acl_default";
    // Its size first; it may grow between the two calls, and is asked for again then.
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::vector<char> list;
        const ssize_t needed = folderAttribute(folder, kDefaultList, list);
        if (needed < 0) {
            if (errno == ENODATA || errno == ENOTSUP) {
                return std::vector<char>();
            }
            return std::nullopt;
        }
        list.resize(static_cast<std::size_t>(needed));
        const ssize_t size = folderAttribute(folder, kDefaultList, list);
        if (size >= 0) {
            list.resize(static_cast<std::size_t>(size));
            return list;
        }
        if (errno != ERANGE) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// Both folders give what is made in them the same access list (or none), as far as can be
// read: a list that cannot be read matches nothing.
bool sameDefaultAccessList(int folder, int other) {
    const std::optional<std::vector<char>> list = defaultAccessList(folder);
    return list && list == defaultAccessList(other);
}

// The files made in the folder get the group a folder made in `outputFolder` would give
// them: the user's, or the output folder's (where it is set-group-id, or where the file
// system always gives the folder's group). A set-group-id folder of another group would give
// what is made in it a group the output's folder does not.
bool givesNewFilesTheGroupANewFolderWould(const struct stat& status, int outputFolder) {
    struct stat parent {};
    if (::fstat(outputFolder, &parent) != 0) {
        return false;
    }
    if ((status.st_mode & S_ISGID) != 0 &&
        ((parent.st_mode & S_ISGID) == 0 || status.st_gid != parent.st_gid)) {
        return false;
    }
    return status.st_gid == ::getegid() || status.st_gid == parent.st_gid;
}

// The folder just made is the one opened, checked through its descriptor before anything is
// made in it. Between mkdirat and openat another user with write access to the output's
// folder may have put one of theirs at the name, or exchanged ours with a folder of the
// user's that is not private (a link is not followed at all). Ours is the user's, mode 0700
// (with an access list, its mask then grants no named entry anything), empty with no
// folder in it, and gives what is made in it exactly what the output's folder gives a new
// file (it inherited its default access list, if any, and its group where it is set-group-id).
bool isOurNewFolder(int privateFolder, const struct stat& status, int outputFolder) {
    return S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() &&
           (status.st_mode & 0777) == S_IRWXU &&
           givesNewFilesTheGroupANewFolderWould(status, outputFolder) && status.st_nlink == 2 &&
           namesIn(privateFolder).empty() && sameDefaultAccessList(privateFolder, outputFolder);
}

// `entry` of `folder` still holds the folder of identity `identity`.
bool holds(int folder, const std::string& entry, const FileIdentity& identity) {
    struct stat status {};
    return ::fstatat(folder, entry.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
           identityOf(status) == identity;
}

}  // namespace

PrivateFolder::~PrivateFolder() {
    remove();
}

int PrivateFolder::make(int outputFolder, const std::string& outputEntry) {
    if (stage_ != Stage::none) {
        return EINVAL;
    }
    // A copy of the output's folder, held for as long as this may remove the private folder
    // from it (on an interrupt too): the same open folder, not looked up again.
    outputFolder_ = SystemHandle(::fcntl(outputFolder, F_DUPFD_CLOEXEC, 0));
    if (!outputFolder_.isOpen()) {
        return errno;
    }
    fileEntry_ = fileEntryFor(outputEntry);
    const std::string prefix = prefixFor(outputEntry);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        int error = 0;
        switch (makeUnder(prefix + randomLetters() + std::string(kSuffix), error)) {
            case Attempt::made:
                return 0;
            case Attempt::nameTaken:
                continue;
            case Attempt::failed:
                outputFolder_ = SystemHandle();
                return error;
        }
    }
    outputFolder_ = SystemHandle();
    return EEXIST;
}

// One attempt under the name `entry`, with the interrupts held throughout, so that whatever
// exists on disk is armed for removal before an interrupt can come.
PrivateFolder::Attempt PrivateFolder::makeUnder(const std::string& entry, int& error) {
    const HeldInterrupts held;
    if (::mkdirat(outputFolder_.get(), entry.c_str(), S_IRWXU) != 0) {
        error = errno;
        return error == EEXIST ? Attempt::nameTaken : Attempt::failed;
    }
    // A test stands here for a neighbour who acts the instant the folder exists.
    testing::runAfterPrivateFolderMade();
    SystemHandle opened(::openat(outputFolder_.get(), entry.c_str(),
                                 O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status {};
    if (!opened.isOpen()) {
        error = errno;
        return Attempt::failed;
    }
    if (::fstat(opened.get(), &status) != 0 ||
        !isOurNewFolder(opened.get(), status, outputFolder_.get())) {
        // Ours is elsewhere now, empty; what is at the name is left alone (it may be a
        // folder of the user's), and the output is not made.
        error = EEXIST;
        return Attempt::failed;
    }
    folder_ = std::move(opened);
    entry_ = entry;
    identity_ = identityOf(status);
    // Locked while the job lives: a later job at the same name tells a leftover of a killed
    // job (removeIfLeftover) from this one, whose lock only its end releases.
    if (::flock(folder_.get(), LOCK_EX | LOCK_NB) != 0) {
        error = errno;
        removeFolderIfStillAtItsName();
        folder_ = SystemHandle();
        return Attempt::failed;
    }
    armFolderRemoval(outputFolder_.get(), entry_, folder_.get(), status);
    stage_ = Stage::made;
    return Attempt::made;
}

SystemHandle PrivateFolder::createFile(mode_t mode, int& error) {
    if (stage_ != Stage::made) {
        error = EINVAL;
        return SystemHandle();
    }
    const HeldInterrupts held;
    SystemHandle file(::openat(folder_.get(), fileEntry_.c_str(),
                               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (!file.isOpen()) {
        error = errno;
        return file;
    }
    stage_ = Stage::holdsFile;
    armFileRemoval(fileEntry_);
    // A test stands here for a signal that comes the moment the file exists.
    testing::runAfterPendingCreated();
    return file;
}

int PrivateFolder::moveFileToNewName(const std::string& name) {
    if (stage_ != Stage::holdsFile) {
        return EINVAL;
    }
    const int from = folder_.get();
    const int to = outputFolder_.get();
    if (::renameat2(from, fileEntry_.c_str(), to, name.c_str(), RENAME_NOREPLACE) != 0) {
        if (errno != EINVAL && errno != ENOSYS) {
            return errno;
        }
        // A file system without that flag: a hard link also refuses an existing name.
        if (::linkat(from, fileEntry_.c_str(), to, name.c_str(), 0) != 0) {
            return errno;
        }
        ::unlinkat(from, fileEntry_.c_str(), 0);
    }
    stage_ = Stage::emptied;
    disarmFileRemoval();
    return 0;
}

int PrivateFolder::moveFileOver(const std::string& name) {
    if (stage_ != Stage::holdsFile) {
        return EINVAL;
    }
    if (::renameat(folder_.get(), fileEntry_.c_str(), outputFolder_.get(), name.c_str()) != 0) {
        return errno;
    }
    stage_ = Stage::emptied;
    disarmFileRemoval();
    return 0;
}

void PrivateFolder::remove() {
    if (stage_ == Stage::none) {
        return;
    }
    if (stage_ == Stage::holdsFile) {
        ::unlinkat(folder_.get(), fileEntry_.c_str(), 0);
    }
    removeFolderIfStillAtItsName();
    // Before the descriptors close: the handler must not use them after.
    disarmRemoval();
    stage_ = Stage::none;
    folder_ = SystemHandle();
    outputFolder_ = SystemHandle();
}

void PrivateFolder::removeFolderIfStillAtItsName() const {
    if (holds(outputFolder_.get(), entry_, identity_)) {
        ::unlinkat(outputFolder_.get(), entry_.c_str(), AT_REMOVEDIR);
    }
}

bool PrivateFolder::isNameFor(std::string_view name, const std::string& outputEntry) {
    const std::string prefix = prefixFor(outputEntry);
    return name.size() == prefix.size() + kLetters + kSuffix.size() &&
           name.substr(0, prefix.size()) == prefix &&
           name.substr(name.size() - kSuffix.size()) == kSuffix;
}

bool PrivateFolder::removeIfLeftover(int folder, const std::string& name,
                                     const std::string& outputEntry) {
    const SystemHandle held(
        ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status {};
    if (!held.isOpen() || ::fstat(held.get(), &status) != 0 || status.st_uid != ::geteuid() ||
        (status.st_mode & 0777) != S_IRWXU || ::flock(held.get(), LOCK_EX | LOCK_NB) != 0) {
        return false;
    }
    const std::string fileEntry = fileEntryFor(outputEntry);
    struct stat pending {};
    if (namesIn(held.get()) != std::vector<std::string>{fileEntry} ||
        ::fstatat(held.get(), fileEntry.c_str(), &pending, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(pending.st_mode) || ::unlinkat(held.get(), fileEntry.c_str(), 0) != 0) {
        return false;
    }
    // Held open, the folder's identity is its own: what the name holds is it, or it stays.
    return holds(folder, name, identityOf(status)) &&
           ::unlinkat(folder, name.c_str(), AT_REMOVEDIR) == 0;
}

}  // namespace platform::posix
