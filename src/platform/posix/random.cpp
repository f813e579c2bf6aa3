#include "platform/random.h"

#include <sys/random.h>

#include <cerrno>

namespace platform {

bool secureRandomBytes(std::span<unsigned char> bytes) {
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        // getrandom may return fewer bytes than asked (above 256 bytes, or when a signal
        // arrives) and fails with EINTR when interrupted before any byte was drawn.
        const ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        filled += static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace platform
