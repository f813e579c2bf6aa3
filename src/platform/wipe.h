// Overwriting secrets (keys, round-key tables) with zeros before their memory is given
// back. A plain memset of memory that is never read again may be left out by the
// compiler; this one is always done.
#pragma once

#include <cstddef>

namespace platform {

void wipeMemory(void* data, std::size_t size);

// The whole of an object of plain bytes (a key, a table), wherever it lives.
template <typename T>
void wipe(T& object) {
    wipeMemory(&object, sizeof object);
}

}  // namespace platform
