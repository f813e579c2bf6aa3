#include "platform/erase_on_interrupt.h"

#include <cerrno>
#include <csignal>

#include <unistd.h>

namespace platform {

namespace {

constexpr int kInterrupts[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
constexpr std::size_t kInterruptCount = sizeof kInterrupts / sizeof kInterrupts[0];
// The terminal's echo of Ctrl-C or Ctrl-\ after the line: "^C".
constexpr int kEchoColumns = 2;

// Read by the handler.
volatile sig_atomic_t erasedDescriptor = -1;
volatile sig_atomic_t erasedColumns = 0;
struct sigaction previousActions[kInterruptCount];
bool installed = false;

int indexOf(int signal) {
    for (std::size_t i = 0; i < kInterruptCount; ++i) {
        if (kInterrupts[i] == signal) {
            return static_cast<int>(i);
        }
    }
    return 0;
}

// write(2), its result of no use here: a handler has nowhere to report a failure.
void writeBytes(int descriptor, const char* bytes, std::size_t size) {
    if (::write(descriptor, bytes, size) < 0) {
        return;
    }
}

// Only what a signal handler may call: write, sigaction, raise.
void eraseThenPassOn(int signal) {
    const int savedErrno = errno;
    const int descriptor = erasedDescriptor;
    const int columns = erasedColumns;
    if (descriptor >= 0 && columns > 0) {
        char blanks[64];
        for (char& blank : blanks) {
            blank = ' ';
        }
        writeBytes(descriptor, "\r", 1);
        for (int left = columns + kEchoColumns; left > 0;) {
            const int now = left < static_cast<int>(sizeof blanks) ? left : sizeof blanks;
            writeBytes(descriptor, blanks, static_cast<std::size_t>(now));
            left -= now;
        }
        writeBytes(descriptor, "\r", 1);
    }
    // The signal again, to whatever handled it before: it comes as soon as this returns.
    ::sigaction(signal, &previousActions[indexOf(signal)], nullptr);
    ::raise(signal);
    errno = savedErrno;
}

void install() {
    struct sigaction action {};
    action.sa_handler = eraseThenPassOn;
    sigemptyset(&action.sa_mask);
    for (const int signal : kInterrupts) {
        sigaddset(&action.sa_mask, signal);
    }
    for (std::size_t i = 0; i < kInterruptCount; ++i) {
        ::sigaction(kInterrupts[i], nullptr, &previousActions[i]);
        if (previousActions[i].sa_handler != SIG_IGN) {
            ::sigaction(kInterrupts[i], &action, nullptr);
        }
    }
    installed = true;
}

}  // namespace

void eraseOnInterrupt(std::FILE* stream, int columns) {
    erasedDescriptor = ::fileno(stream);
    erasedColumns = columns;
    if (!installed) {
        install();
    }
}

void endEraseOnInterrupt() {
    erasedColumns = 0;
    if (!installed) {
        return;
    }
    for (std::size_t i = 0; i < kInterruptCount; ++i) {
        struct sigaction current {};
        ::sigaction(kInterrupts[i], nullptr, &current);
        if (current.sa_handler == eraseThenPassOn) {
            ::sigaction(kInterrupts[i], &previousActions[i], nullptr);
        }
    }
    installed = false;
}

}  // namespace platform
