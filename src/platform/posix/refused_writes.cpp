#include "platform/refused_writes.h"

#include <csignal>

#include <pthread.h>

namespace platform {

namespace {

bool settled = false;
bool closedPipeIgnoredAtStart = false;

}  // namespace

void reportFailedWritesInsteadOfDying() {
    if (settled) {
        return;  // a second look would find the signal ignored by the first call
    }
    settled = true;
    struct sigaction atStart {};
    closedPipeIgnoredAtStart =
        ::sigaction(SIGPIPE, nullptr, &atStart) == 0 && atStart.sa_handler == SIG_IGN;
    // Ignored, a write to a closed pipe fails with EPIPE and one past the file-size limit
    // (ulimit -f) with EFBIG.
    ::signal(SIGPIPE, SIG_IGN);
    ::signal(SIGXFSZ, SIG_IGN);
}

bool endForGoneReader() {
    if (closedPipeIgnoredAtStart) {
        return false;
    }
    // The program ignores the signal while it works, so that a failed write is its own to
    // handle; its default action is what ends it now.
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    sigemptyset(&defaults.sa_mask);
    ::sigaction(SIGPIPE, &defaults, nullptr);
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    ::pthread_sigmask(SIG_UNBLOCK, &pipeSignal, nullptr);
    ::raise(SIGPIPE);
    return false;  // not reached: the signal's default action ends the program
}

}  // namespace platform
