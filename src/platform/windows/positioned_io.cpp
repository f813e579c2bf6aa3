// Positioned reads and writes on Windows: ReadFile and WriteFile with the offset in an
// OVERLAPPED structure, on the handle behind the C runtime's descriptor. On a handle opened
// for synchronous access each call completes before it returns.
#include "platform/positioned_io.h"

#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>

#include "platform/windows/error_numbers.h"

namespace platform {

namespace {

// The most one ReadFile or WriteFile call is asked to move (their counts are 32-bit).
constexpr std::size_t kMaxCallBytes = std::size_t{1} << 30;

HANDLE handleOf(int descriptor) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
}

OVERLAPPED overlappedAt(std::uint64_t offset) {
    OVERLAPPED overlapped{};
    overlapped.Offset = static_cast<DWORD>(offset);
    overlapped.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return overlapped;
}

DWORD pieceOf(std::size_t remaining) {
    return static_cast<DWORD>(std::min(remaining, kMaxCallBytes));
}

}  // namespace

TransferCount readAt(int descriptor, std::span<std::uint8_t> buffer, std::uint64_t offset) {
    const HANDLE file = handleOf(descriptor);
    TransferCount count;
    while (count.bytes < buffer.size()) {
        OVERLAPPED at = overlappedAt(offset + count.bytes);
        DWORD got = 0;
        if (!ReadFile(file, buffer.data() + count.bytes, pieceOf(buffer.size() - count.bytes), &got,
                      &at)) {
            const DWORD error = GetLastError();
            // A read from the end of the file on, given an offset, fails with this.
            if (error != ERROR_HANDLE_EOF) {
                count.error = windows::errorNumberOf(error);
            }
            break;
        }
        if (got == 0) {
            break;  // the end of the file
        }
        count.bytes += got;
    }
    return count;
}

TransferCount writeAt(int descriptor, std::span<const std::uint8_t> bytes, std::uint64_t offset) {
    const HANDLE file = handleOf(descriptor);
    TransferCount count;
    while (count.bytes < bytes.size()) {
        OVERLAPPED at = overlappedAt(offset + count.bytes);
        DWORD put = 0;
        if (!WriteFile(file, bytes.data() + count.bytes, pieceOf(bytes.size() - count.bytes), &put,
                       &at)) {
            count.error = windows::errorNumberOf(GetLastError());
            break;
        }
        if (put == 0) {
            break;  // nothing written and no reason given
        }
        count.bytes += put;
    }
    return count;
}

int descriptorOf(std::FILE* stream) {
    return _fileno(stream);
}

}  // namespace platform
