// File services on POSIX systems.
#include "platform/files.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

std::string directoryOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseNameOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The mode a newly created file gets from open(..., 0666): what the umask allows.
mode_t defaultFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

bool isExistingFile(const std::string& name) {
    struct stat status {};
    return ::stat(name.c_str(), &status) == 0 && !S_ISDIR(status.st_mode);
}

FileKind fileKind(const std::string& name) {
    struct stat status {};
    if (::stat(name.c_str(), &status) != 0) {
        return FileKind::kNone;
    }
    if (S_ISDIR(status.st_mode)) {
        return FileKind::kDirectory;
    }
    return S_ISREG(status.st_mode) ? FileKind::kFile : FileKind::kDevice;
}

std::uint64_t fileSize(std::FILE* stream) {
    struct stat status {};
    if (::fstat(::fileno(stream), &status) != 0 || !S_ISREG(status.st_mode)) {
        return 0;
    }
    return static_cast<std::uint64_t>(status.st_size);
}

std::string replacementTarget(const std::string& name) {
    // Follow the chain of links one step at a time (a link may point to another link, and
    // the last one may point to a file that does not exist yet, which realpath refuses).
    // Relative link contents are relative to the link's own directory.
    std::string target = name;
    for (int depth = 0; depth < 40; ++depth) {
        struct stat status {};
        if (::lstat(target.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            return target;
        }
        std::string contents(4096, '\0');
        const ssize_t length = ::readlink(target.c_str(), contents.data(), contents.size());
        if (length <= 0 || static_cast<std::size_t>(length) >= contents.size()) {
            return target;
        }
        contents.resize(static_cast<std::size_t>(length));
        target = contents.front() == '/' ? contents : directoryOf(target) + "/" + contents;
    }
    return target;  // a loop of links: renaming onto it then fails and is reported
}

std::optional<TemporaryFile> createTemporaryBeside(const std::string& target) {
    // ".NAME.ideacrypt-XXXXXX.tmp": hidden, and a leftover (after kill -9 or a power cut)
    // says where it came from. The name part is shortened so that the whole stays within
    // the usual 255-byte limit of one file name.
    constexpr std::size_t kMaxNamePart = 200;
    std::string base = baseNameOf(target);
    if (base.size() > kMaxNamePart) {
        base.resize(kMaxNamePart);
    }
    const std::string suffix = ".tmp";
    std::string pattern = directoryOf(target) + "/." + base + ".ideacrypt-XXXXXX" + suffix;
    // mkostemps creates the file exclusively (O_EXCL) with mode 0600.
    const int fd = ::mkostemps(pattern.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    std::FILE* stream = ::fdopen(fd, "wb");
    if (stream == nullptr) {
        ::close(fd);
        ::unlink(pattern.c_str());
        return std::nullopt;
    }
    return TemporaryFile{stream, pattern};
}

bool flushToDisk(std::FILE* stream) {
    return std::fflush(stream) == 0 && ::fsync(::fileno(stream)) == 0;
}

bool replaceFile(const std::string& temporary, const std::string& target) {
    struct stat status {};
    if (::stat(target.c_str(), &status) == 0) {
        // Keep the replaced file's owner where allowed (root replacing a user's file) and
        // its read, write and execute bits. Set-id bits are not carried over: the content
        // is no longer what they were granted to. A file system that cannot take the bits
        // (FAT) leaves the owner-only mode, never wider than the old file's, so a failure
        // here is not fatal.
        if (status.st_uid != ::geteuid() || status.st_gid != ::getegid()) {
            (void)::chown(temporary.c_str(), status.st_uid, status.st_gid);
        }
        (void)::chmod(temporary.c_str(), status.st_mode & 0777);
    } else {
        (void)::chmod(temporary.c_str(), defaultFileMode());
    }
    return ::rename(temporary.c_str(), target.c_str()) == 0;
}

bool isTerminal(std::FILE* stream) {
    return ::isatty(::fileno(stream)) == 1;
}

// --- Removal on interrupt -----------------------------------------------------------------

namespace {

constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};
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
