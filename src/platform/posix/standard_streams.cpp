/*
 * Each opener wraps a duplicate of the standard descriptor in a C stream, so an fclose ends only
 * the copy.
 */
#include "platform/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/system_handle.h"

namespace platform {

namespace {

std::FILE* duplicate(int descriptor, const char* mode) {
    // Close-on-exec is set in the same call, leaving no moment when a program being started could
    // inherit the copy.
    SystemHandle copy(::fcntl(descriptor, F_DUPFD_CLOEXEC, 0));
    if (!copy.isOpen()) {
        return nullptr;
    }
    std::FILE* stream = ::fdopen(copy.get(), mode);
    if (stream != nullptr) {
        copy.release();  // the stream's now: fclose closes it
    }
    // After a failed fdopen the handle still owns the copy and closes it here, keeping fdopen's
    // errno.
    return stream;
}

}  // namespace

std::FILE* openStandardInput() {
    return duplicate(STDIN_FILENO, "rb");
}

std::FILE* openStandardOutput() {
    return duplicate(STDOUT_FILENO, "wb");
}

bool isTerminal(std::FILE* stream) {
    return ::isatty(::fileno(stream)) == 1;
}

}  // namespace platform
