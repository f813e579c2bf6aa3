#include "platform/file_identity.h"

#include <sys/stat.h>

#include "platform/posix/stat_identity.h"

namespace platform {

std::optional<FileIdentity> identityOf(std::FILE* stream) {
    struct stat status {};
    if (::fstat(::fileno(stream), &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    return posix::identityOf(status);
}

}  // namespace platform
