/*
 * Identifies the file behind an open stream by its device and inode numbers, which stay the same
 * whichever of its names was opened.
 */
#include "platform/file_identity.h"

#include <sys/stat.h>

namespace platform {

namespace {

// Pipes, terminals and folders get no identity.
std::optional<FileIdentity> regularFile(const struct stat& status) {
    if (!S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    return FileIdentity{static_cast<std::uint64_t>(status.st_dev),
                        static_cast<std::uint64_t>(status.st_ino)};
}

}  // namespace

std::optional<FileIdentity> identityOf(std::FILE* stream) {
    struct stat status {};
    // A stream without a descriptor ends here too: fstat fails on -1.
    if (::fstat(::fileno(stream), &status) != 0) {
        return std::nullopt;
    }
    return regularFile(status);
}

}  // namespace platform
