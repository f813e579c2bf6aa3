// File services on POSIX systems.
#include "platform/files.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool isExistingFile(const std::string& name) {
    struct stat status {};
    return ::stat(name.c_str(), &status) == 0 && !S_ISDIR(status.st_mode);
}

ReadOpening openForReading(const std::string& name) {
    // Looked up first, to tell a name that leads nowhere from a file that will not open,
    // each with the reason the system gave for that step.
    struct stat status {};
    if (::stat(name.c_str(), &status) != 0) {
        return {nullptr, ReadStep::find, errno};
    }
    if (S_ISDIR(status.st_mode)) {
        return {nullptr, ReadStep::find, EISDIR};
    }
    const int descriptor = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) {
        return {nullptr, ReadStep::open, errno};
    }
    // What was opened counts, not what the name held a moment before.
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

// --- Removal on interrupt -----------------------------------------------------------------

namespace {

// Ctrl-C, Ctrl-\ (which would also dump core), a termination request, a closed terminal.
constexpr int kInterrupts[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
constexpr std::size_t kInterruptCount = sizeof kInterrupts / sizeof kInterrupts[0];

// Read by the signal handler: only a fixed buffer, written while the signals are blocked.
char pendingRemoval[4096];
struct sigaction previousActions[kInterruptCount];
bool protecting = false;

void removeAndEnd(int signal) {
    const int savedErrno = errno;
    if (pendingRemoval[0] != '\0') {
        ::unlink(pendingRemoval);
    }
    // End the program as the signal would have without us, so the parent sees why.
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    sigemptyset(&defaults.sa_mask);
    ::sigaction(signal, &defaults, nullptr);
    ::raise(signal);
    errno = savedErrno;  // reached only if the default action returns (never for these)
}

sigset_t interruptSet() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kInterrupts) {
        sigaddset(&set, signal);
    }
    return set;
}

}  // namespace

void removeOnInterrupt(const std::string& temporaryName) {
    const sigset_t interrupts = interruptSet();
    sigset_t previousMask;
    ::sigprocmask(SIG_BLOCK, &interrupts, &previousMask);

    if (temporaryName.empty() || temporaryName.size() >= sizeof pendingRemoval) {
        pendingRemoval[0] = '\0';
        if (protecting) {
            for (std::size_t i = 0; i < kInterruptCount; ++i) {
                ::sigaction(kInterrupts[i], &previousActions[i], nullptr);
            }
            protecting = false;
        }
    } else {
        std::memcpy(pendingRemoval, temporaryName.c_str(), temporaryName.size() + 1);
        if (!protecting) {
            struct sigaction action {};
            action.sa_handler = removeAndEnd;
            action.sa_mask = interrupts;
            for (std::size_t i = 0; i < kInterruptCount; ++i) {
                ::sigaction(kInterrupts[i], nullptr, &previousActions[i]);
                // A signal the program was started to ignore (nohup, a background job)
                // stays ignored.
                if (previousActions[i].sa_handler != SIG_IGN) {
                    ::sigaction(kInterrupts[i], &action, nullptr);
                }
            }
            protecting = true;
        }
    }

    ::sigprocmask(SIG_SETMASK, &previousMask, nullptr);
}

}  // namespace platform
