// Positioned reads and writes on POSIX systems: pread and pwrite.
#include "platform/positioned_io.h"

#include <cerrno>

#include <unistd.h>

namespace platform {

TransferCount readAt(int descriptor, std::span<std::uint8_t> buffer, std::uint64_t offset) {
    TransferCount count;
    while (count.bytes < buffer.size()) {
        const ssize_t got =
            ::pread(descriptor, buffer.data() + count.bytes, buffer.size() - count.bytes,
                    static_cast<off_t>(offset + count.bytes));
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            count.error = errno;
            break;
        }
        if (got == 0) {
            break;  // the end of the file
        }
        count.bytes += static_cast<std::size_t>(got);
    }
    return count;
}

TransferCount writeAt(int descriptor, std::span<const std::uint8_t> bytes, std::uint64_t offset) {
    TransferCount count;
    while (count.bytes < bytes.size()) {
        // A write that stops short (a file-size limit, a full disk) is followed by one that
        // fails, which says why.
        const ssize_t put =
            ::pwrite(descriptor, bytes.data() + count.bytes, bytes.size() - count.bytes,
                     static_cast<off_t>(offset + count.bytes));
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            count.error = errno;
            break;
        }
        if (put == 0) {
            break;  // nothing written and no reason given
        }
        count.bytes += static_cast<std::size_t>(put);
    }
    return count;
}

int descriptorOf(std::FILE* stream) {
    return ::fileno(stream);
}

}  // namespace platform
