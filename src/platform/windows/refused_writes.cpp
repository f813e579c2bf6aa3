#include "platform/refused_writes.h"

namespace platform {

// Windows raises no signal for a write it refuses: the write fails, and is reported.
void reportFailedWritesInsteadOfDying() {}

// No signal tells a Windows program of a closed pipe: the failed write is all there is.
bool endForGoneReader() {
    return true;
}

}  // namespace platform
