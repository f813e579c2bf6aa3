#include "platform/wipe.h"

#include <windows.h>

namespace platform {

void wipeMemory(void* data, std::size_t size) {
    // SecureZeroMemory is documented never to be removed as a dead store.
    SecureZeroMemory(data, size);
}

}  // namespace platform
