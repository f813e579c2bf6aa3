#include "platform/reader_gone.h"

#include <csignal>

#include <pthread.h>

namespace platform {

namespace {

bool ignoredAtStart = false;

}  // namespace

void noteClosedPipeHandlingAtStart() {
    struct sigaction action {};
    ignoredAtStart = ::sigaction(SIGPIPE, nullptr, &action) == 0 && action.sa_handler == SIG_IGN;
}

bool endForGoneReader() {
    if (ignoredAtStart) {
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
