#include "platform/random.h"

// windows.h first: bcrypt.h relies on its types.
#include <windows.h>

#include <bcrypt.h>

#include <algorithm>

namespace platform {

bool secureRandomBytes(std::span<unsigned char> bytes) {
    // The system's preferred generator; a ULONG count per call, so large spans go in parts.
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const auto part =
            static_cast<ULONG>(std::min<std::size_t>(bytes.size() - filled, 1u << 30));
        const NTSTATUS status =
            BCryptGenRandom(nullptr, bytes.data() + filled, part, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
        if (status < 0) {
            return false;
        }
        filled += part;
    }
    return true;
}

}  // namespace platform
