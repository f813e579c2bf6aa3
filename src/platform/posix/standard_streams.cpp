#include "platform/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

std::FILE* duplicate(int descriptor, const char* mode) {
    const int copy = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) {
        return nullptr;
    }
    std::FILE* stream = ::fdopen(copy, mode);
    if (stream == nullptr) {
        ::close(copy);
    }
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
