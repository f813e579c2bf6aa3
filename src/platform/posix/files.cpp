// File services on POSIX systems.
#include "platform/files.h"

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/output_test_hook.h"
#include "platform/posix/path_walk.h"
#include "platform/system_handle.h"

namespace platform {

namespace {

// As ssh judges a private key: a regular file owned by the user or by root, or a pipe of
// the user's own (`-k <(command)`), that no one else may write through its group or other
// bits (with an access list, the group bits are its mask, which bounds every named entry).
FileExposure exposureOf(const struct stat& status, bool foundInSharedFolder) {
    const bool ownOrRoots = status.st_uid == ::geteuid() || status.st_uid == 0;
    const bool othersWrite = (status.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    if (S_ISFIFO(status.st_mode)) {
        if (status.st_uid != ::geteuid()) {
            return FileExposure::notAFile;
        }
    } else if (!S_ISREG(status.st_mode)) {
        return FileExposure::notAFile;
    }
    if (!ownOrRoots || othersWrite) {
        return FileExposure::othersMayWrite;
    }
    // A file of the user's own, in a folder others may write: they may have moved one of
    // the user's files to this name.
    return foundInSharedFolder ? FileExposure::placedByOthers : FileExposure::privateToUser;
}

// The open descriptor `opened` is the file held as `judged`: the same file, never a second
// one found by name.
bool isSameFile(int opened, const struct stat& judged) {
    struct stat status {};
    return ::fstat(opened, &status) == 0 && status.st_dev == judged.st_dev &&
           status.st_ino == judged.st_ino;
}

// The file the walk judged, open for reading. Reopened through the descriptor held since
// the walk, so no name is looked up again: what was judged is what is read. Without /proc,
// the entry is opened once more in the folder held, without blocking (a pipe put there
// meanwhile must not hold the job), and kept only when it is the file held.
SystemHandle openJudged(const posix::WalkedName& walked) {
    const int flags = O_RDONLY | O_NOCTTY | O_CLOEXEC;
    SystemHandle descriptor(::open(posix::heldPath(walked.node.get()).c_str(), flags));
    if (descriptor.isOpen() || errno != ENOENT) {
        return descriptor;
    }
    const bool pipe = S_ISFIFO(walked.status->st_mode);
    descriptor = SystemHandle(::openat(walked.folder.get(), walked.entry.c_str(),
                                       flags | O_NOFOLLOW | (pipe ? 0 : O_NONBLOCK)));
    if (!descriptor.isOpen()) {
        return descriptor;
    }
    if (!isSameFile(descriptor.get(), *walked.status)) {
        errno = ENOENT;  // the file judged is no longer at the name
        return SystemHandle();
    }
    const int statusFlags = ::fcntl(descriptor.get(), F_GETFL);
    if (statusFlags >= 0) {
        ::fcntl(descriptor.get(), F_SETFL, statusFlags & ~O_NONBLOCK);
    }
    return descriptor;
}

// A name that leads to no file to read: `missing` when nothing is there, else `find` with
// what the system said of it.
ReadOpening notFound(int error) {
    const bool nothingThere = error == ENOENT || error == ENOTDIR;
    return {nullptr, {nothingThere ? Step::missing : Step::find, error}};
}

ReadOpening notOpened(int error) {
    return {nullptr, {Step::open, error}};
}

}  // namespace

ReadOpening openForReading(const std::string& name) {
    // The program's own descriptors (-k <(cmd), /dev/stdin) lead to what the shell
    // connected, which may have no name: the system opens them as they are.
    if (posix::descriptorNamed(name)) {
        std::FILE* stream = std::fopen(name.c_str(), "rb");
        if (stream == nullptr) {
            return notOpened(errno);
        }
        return ReadOpening{stream, {}, exposureOf(stream)};
    }
    // Walked first, under the trust rule at every step, to tell a name that leads nowhere
    // from a file that will not open, each with the system's reason.
    const posix::WalkedName walked = posix::walkName(name, posix::WalkPurpose::read);
    if (walked.error != 0 || !walked.status) {
        return notFound(walked.error != 0 ? walked.error : ENOENT);
    }
    if (S_ISDIR(walked.status->st_mode)) {
        return notFound(EISDIR);
    }
    // Refused: another user's pipe, socket or device, which would hand the job their bytes
    // or their key; or a second name of a file, perhaps the user's own, that a neighbour
    // linked there.
    if (walked.verdict == posix::Verdict::refuse) {
        return notFound(EACCES);
    }
    testing::runAfterInputJudged();
    SystemHandle descriptor = openJudged(walked);
    if (!descriptor.isOpen()) {
        return notOpened(errno);
    }
    std::FILE* stream = ::fdopen(descriptor.get(), "rb");
    if (stream == nullptr) {
        return notOpened(errno);
    }
    descriptor.release();  // the stream's now: fclose closes it
    return {stream, {}, exposureOf(*walked.status, walked.trail.shared), walked.trail.shared};
}

FileExposure exposureOf(std::FILE* stream) {
    struct stat status {};
    if (::fstat(::fileno(stream), &status) != 0) {
        return FileExposure::notAFile;  // nothing known about it: not to be trusted either
    }
    return exposureOf(status, false);
}

std::uint64_t fileSize(std::FILE* stream) {
    struct stat status {};
    if (::fstat(::fileno(stream), &status) != 0 || !S_ISREG(status.st_mode)) {
        return 0;
    }
    return static_cast<std::uint64_t>(status.st_size);
}

}  // namespace platform
