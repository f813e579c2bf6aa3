#include "platform/standard_streams.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace platform {

namespace {

// The copy is switched to binary mode, so that the C runtime neither turns "\n" into
// "\r\n" on the way out nor stops at a 0x1A byte on the way in.
std::FILE* duplicate(int descriptor, const char* mode) {
    const int copy = _dup(descriptor);
    if (copy < 0) {
        return nullptr;
    }
    std::FILE* stream = nullptr;
    if (_setmode(copy, _O_BINARY) != -1) {
        stream = _fdopen(copy, mode);
    }
    if (stream == nullptr) {
        _close(copy);
    }
    return stream;
}

}  // namespace

std::FILE* openStandardInput() {
    return duplicate(0, "rb");
}

std::FILE* openStandardOutput() {
    return duplicate(1, "wb");
}

bool isTerminal(std::FILE* stream) {
    // A console, not merely a character device: _isatty is true for NUL as well.
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode;
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

}  // namespace platform
