// File services on POSIX systems.
#include "platform/files.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/path_walk.h"

namespace platform {

bool isExistingFile(const std::string& name) {
    struct stat status {};
    return ::stat(name.c_str(), &status) == 0 && !S_ISDIR(status.st_mode);
}

std::FILE* openForReading(const std::string& name) {
    // The program's own descriptors (-k <(cmd), /dev/stdin) lead to what the shell
    // connected, which may have no name: the system opens them as they are.
    if (posix::descriptorNamed(name)) {
        return std::fopen(name.c_str(), "rb");
    }
    posix::WalkedName walked = posix::walkName(name);
    if (walked.error != 0 || !walked.status) {
        errno = walked.error != 0 ? walked.error : ENOENT;
        return nullptr;
    }
    const int fd = ::openat(walked.folder.get(), walked.entry.c_str(),
                            O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    std::FILE* stream = ::fdopen(fd, "rb");
    if (stream == nullptr) {
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return stream;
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
