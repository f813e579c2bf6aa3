// A pseudo-terminal for tests on POSIX systems: what the code under test writes to
// `terminal` can be read from `screen`.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace test_support {

struct PseudoTerminal {
    int screen = -1;
    std::FILE* terminal = nullptr;

    PseudoTerminal() {
        screen = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (screen < 0 || ::grantpt(screen) != 0 || ::unlockpt(screen) != 0) {
            return;
        }
        terminal = std::fopen(::ptsname(screen), "w");
        // Non-blocking: a read shows what is there now.
        ::fcntl(screen, F_SETFL, O_NONBLOCK);
    }
    ~PseudoTerminal() {
        if (terminal != nullptr) {
            std::fclose(terminal);
        }
        if (screen >= 0) {
            ::close(screen);
        }
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    std::string shown() const {
        std::string text;
        char buffer[512];
        for (;;) {
            const ssize_t n = ::read(screen, buffer, sizeof buffer);
            if (n <= 0) {
                return text;
            }
            text.append(buffer, static_cast<std::size_t>(n));
        }
    }
};

}  // namespace test_support
