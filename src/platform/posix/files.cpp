// File services on POSIX systems.
#include "platform/files.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/path_walk.h"

namespace platform {

ReadOpening openForReading(const std::string& name) {
    // The program's own descriptors (-k <(cmd), /dev/stdin) lead to what the shell
    // connected, which may have no name: the system opens them as they are.
    if (posix::descriptorNamed(name)) {
        std::FILE* stream = std::fopen(name.c_str(), "rb");
        return stream != nullptr ? ReadOpening{stream}
                                 : ReadOpening{nullptr, ReadStep::open, errno};
    }
    // Walked first, under the trust rule at every step, to tell a name that leads nowhere
    // from a file that will not open, each with the system's reason.
    posix::WalkedName walked = posix::walkName(name, posix::WalkPurpose::read);
    if (walked.error != 0 || !walked.status) {
        return {nullptr, ReadStep::find, walked.error != 0 ? walked.error : ENOENT};
    }
    if (S_ISDIR(walked.status->st_mode)) {
        return {nullptr, ReadStep::find, EISDIR};
    }
    // A pipe, socket or device the rule does not trust would hand the job another user's
    // bytes, or their key.
    if (!walked.trusted) {
        return {nullptr, ReadStep::find, EACCES};
    }
    const int descriptor = ::openat(walked.folder.get(), walked.entry.c_str(),
                                    O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        return {nullptr, ReadStep::open, errno};
    }
    // What was opened counts, not what the name held a moment before.
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || S_ISDIR(status.st_mode)) {
        const int error = S_ISDIR(status.st_mode) ? EISDIR : errno;
        ::close(descriptor);
        return {nullptr, ReadStep::open, error};
    }
    std::FILE* stream = ::fdopen(descriptor, "rb");
    if (stream == nullptr) {
        const int error = errno;
        ::close(descriptor);
        return {nullptr, ReadStep::open, error};
    }
    return {stream};
}

FileExposure exposureOf(std::FILE* stream) {
    struct stat status {};
    if (::fstat(::fileno(stream), &status) != 0) {
        return FileExposure::notAFile;  // nothing known about it: not to be trusted either
    }
    const uid_t user = ::geteuid();
    if (S_ISFIFO(status.st_mode)) {
        return status.st_uid == user ? FileExposure::privateToUser : FileExposure::notAFile;
    }
    if (!S_ISREG(status.st_mode)) {
        return FileExposure::notAFile;
    }
    // As ssh judges a private key: owned by the user or by root, and writable by no one else
    // through its group or other bits. (An access list is not read.)
    const bool ownOrRoots = status.st_uid == user || status.st_uid == 0;
    if (!ownOrRoots || (status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return FileExposure::othersMayWrite;
    }
    return FileExposure::privateToUser;
}

std::uint64_t fileSize(std::FILE* stream) {
    struct stat status {};
    if (::fstat(::fileno(stream), &status) != 0 || !S_ISREG(status.st_mode)) {
        return 0;
    }
    return static_cast<std::uint64_t>(status.st_size);
}

void reportFailedWritesInsteadOfDying() {
    // A closed pipe on standard output and a file-size limit (ulimit -f) would otherwise end
    // the program by a signal, with no word said and a temporary file left behind; ignored,
    // the write fails with EPIPE or EFBIG instead.
    ::signal(SIGPIPE, SIG_IGN);
    ::signal(SIGXFSZ, SIG_IGN);
}

bool isTerminal(std::FILE* stream) {
    return ::isatty(::fileno(stream)) == 1;
}

}  // namespace platform
