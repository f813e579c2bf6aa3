// Closing a descriptor: the only ::close of the program on POSIX systems.
#include "platform/system_handle.h"

#include <cerrno>

#include <unistd.h>

namespace platform {

void SystemHandle::close() noexcept {
    if (value_ == kNone) {
        return;
    }
    const int savedErrno = errno;
    // Its failure tells nothing that could be acted on: the descriptor is gone either way
    // (Linux frees it even when close reports an error), and what was written through it
    // was flushed and checked before, where that matters.
    ::close(value_);
    value_ = kNone;
    errno = savedErrno;
}

}  // namespace platform
