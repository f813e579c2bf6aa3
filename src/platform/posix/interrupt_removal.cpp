#include "platform/posix/interrupt_removal.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include "platform/output_test_hook.h"

namespace platform {

namespace posix {

namespace {

// Ctrl-C, Ctrl-\ (which would also dump core), a termination request, a closed terminal.
constexpr int kInterrupts[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
constexpr std::size_t kInterruptCount = sizeof kInterrupts / sizeof kInterrupts[0];

// Read by the handler: written only while the signals are held. An entry is one name
// within a folder, at most 255 bytes.
volatile sig_atomic_t removalFolder = -1;
char removalEntry[256];
struct sigaction previousActions[kInterruptCount];
bool protecting = false;

void removeAndEnd(int signal) {
    const int savedErrno = errno;
    if (removalFolder >= 0 && removalEntry[0] != '\0') {
        ::unlinkat(removalFolder, removalEntry, 0);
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

}  // namespace

int createRemovedOnInterrupt(int folder, const std::string& entry, int flags, unsigned mode) {
    if (entry.size() >= sizeof removalEntry) {
        errno = ENAMETOOLONG;
        return -1;
    }
    const sigset_t interrupts = interruptSet();
    sigset_t previousMask;
    ::pthread_sigmask(SIG_BLOCK, &interrupts, &previousMask);
    install();
    const int fd = ::openat(folder, entry.c_str(), flags, static_cast<mode_t>(mode));
    const int error = errno;
    if (fd >= 0) {
        std::memcpy(removalEntry, entry.c_str(), entry.size() + 1);
        removalFolder = folder;
        // A test stands here for a signal that comes the moment the file exists.
        testing::runAfterPendingCreated();
    }
    ::pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    errno = error;
    return fd;
}

void endRemovalOnInterrupt() {
    const sigset_t interrupts = interruptSet();
    sigset_t previousMask;
    ::pthread_sigmask(SIG_BLOCK, &interrupts, &previousMask);
    removalFolder = -1;
    removalEntry[0] = '\0';
    if (protecting) {
        for (std::size_t i = 0; i < kInterruptCount; ++i) {
            ::sigaction(kInterrupts[i], &previousActions[i], nullptr);
        }
        protecting = false;
    }
    ::pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
}

}  // namespace posix

}  // namespace platform
