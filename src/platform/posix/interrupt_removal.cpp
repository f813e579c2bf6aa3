#include "platform/posix/interrupt_removal.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include "platform/file_name_limit.h"

namespace platform {

namespace posix {

namespace {

// Ctrl-C, Ctrl-\ (which would also dump core), a termination request, a closed terminal.
constexpr int kInterrupts[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
constexpr std::size_t kInterruptCount = sizeof kInterrupts / sizeof kInterrupts[0];

// Read by the handler: written only while the signals are held. An entry is one name
// within a folder, with its terminating zero byte.
using Entry = char[kLongestNameInFolder + 1];
volatile sig_atomic_t removalFolder = -1;  // the target folder
Entry removalFolderEntry;                  // the private folder's name in it
dev_t removalDevice = 0;                   // and its identity
ino_t removalInode = 0;
volatile sig_atomic_t removalPrivate = -1;  // the private folder
Entry removalFileEntry;                     // the pending file's name in it
struct sigaction previousActions[kInterruptCount];
bool protecting = false;

void removeAndEnd(int signal) {
    const int savedErrno = errno;
    if (removalPrivate >= 0 && removalFileEntry[0] != '\0') {
        ::unlinkat(removalPrivate, removalFileEntry, 0);
    }
    struct stat status {};
    if (removalFolder >= 0 && removalFolderEntry[0] != '\0' &&
        ::fstatat(removalFolder, removalFolderEntry, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
        status.st_dev == removalDevice && status.st_ino == removalInode) {
        ::unlinkat(removalFolder, removalFolderEntry, AT_REMOVEDIR);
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

void install() {
    if (protecting) {
        return;
    }
    struct sigaction action {};
    action.sa_handler = removeAndEnd;
    action.sa_mask = interruptSet();
    for (std::size_t i = 0; i < kInterruptCount; ++i) {
        ::sigaction(kInterrupts[i], nullptr, &previousActions[i]);
        // A signal the program was started to ignore (nohup, a background job) stays
        // ignored.
        if (previousActions[i].sa_handler != SIG_IGN) {
            ::sigaction(kInterrupts[i], &action, nullptr);
        }
    }
    protecting = true;
}

bool keep(Entry& into, const std::string& entry) {
    if (entry.size() >= sizeof into) {
        return false;
    }
    std::memcpy(into, entry.c_str(), entry.size() + 1);
    return true;
}

}  // namespace

HeldInterrupts::HeldInterrupts() {
    const sigset_t interrupts = interruptSet();
    ::pthread_sigmask(SIG_BLOCK, &interrupts, &previousMask_);
}

HeldInterrupts::~HeldInterrupts() {
    const int savedErrno = errno;
    ::pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
    errno = savedErrno;
}

bool armFolderRemoval(int folder, const std::string& entry, int privateFolder,
                      const struct stat& identity) {
    const HeldInterrupts held;
    if (!keep(removalFolderEntry, entry)) {
        return false;
    }
    removalDevice = identity.st_dev;
    removalInode = identity.st_ino;
    removalFolder = folder;
    removalPrivate = privateFolder;
    install();
    return true;
}

bool armFileRemoval(const std::string& entry) {
    const HeldInterrupts held;
    return keep(removalFileEntry, entry);
}

void disarmFileRemoval() {
    const HeldInterrupts held;
    removalFileEntry[0] = '\0';
}

void disarmRemoval() {
    const HeldInterrupts held;
    removalFolder = -1;
    removalPrivate = -1;
    removalFolderEntry[0] = '\0';
    removalFileEntry[0] = '\0';
    if (protecting) {
        for (std::size_t i = 0; i < kInterruptCount; ++i) {
            ::sigaction(kInterrupts[i], &previousActions[i], nullptr);
        }
        protecting = false;
    }
}

}  // namespace posix

}  // namespace platform
