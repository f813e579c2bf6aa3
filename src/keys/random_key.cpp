#include "keys/random_key.h"

#include <array>
#include <cstddef>

#include "keys/key_from_random_bytes.h"
#include "platform/random.h"
#include "secure/wipe.h"

namespace keys {

std::optional<idea::Key> keyFromRandomBytes(RandomSource source) {
    // Built in place and returned as is, so that no copy of the key is left behind.
    std::optional<idea::Key> key(std::in_place);
    std::size_t filled = 0;
    // One draw of 32 bytes almost always suffices: each byte is 255, and dropped, with a
    // chance of 1 in 256.
    std::array<unsigned char, 32> drawn{};
    while (filled < key->size()) {
        if (!source(drawn)) {
            secure::wipe(drawn);
            secure::wipe(*key);
            key.reset();
            return key;
        }
        for (const unsigned char byte : drawn) {
            // 255 is dropped rather than reduced modulo 255, which would make 0 twice as
            // likely as any other value; what remains is uniform over 0 to 254.
            if (byte != 255 && filled < key->size()) {
                (*key)[filled++] = byte;
            }
        }
    }
    secure::wipe(drawn);
    return key;
}

std::optional<idea::Key> randomKey() {
    return keyFromRandomBytes(&platform::secureRandomBytes);
}

}  // namespace keys
