#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"

namespace platform {

std::FILE* createPrivateFile(const std::string& name) {
    // Not truncated at the open: if the file cannot be made owner-only, it is left as it
    // was. Non-blocking, so that a FIFO without a reader cannot hang the program.
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0) {
        return nullptr;
    }
    struct stat status {};
    // Only a regular file: changing the mode of a device such as /dev/null would harm
    // the system, and a key written to a pipe or device is not saved anywhere.
    // An existing file keeps its mode through open, so it is set here as well.
    const bool ready = fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
                       fchmod(fd, S_IRUSR | S_IWUSR) == 0 && ftruncate(fd, 0) == 0 &&
                       fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0;
    if (!ready) {
        close(fd);
        return nullptr;
    }
    std::FILE* stream = fdopen(fd, "wb");
    if (stream == nullptr) {
        close(fd);
    }
    return stream;
}

}  // namespace platform
