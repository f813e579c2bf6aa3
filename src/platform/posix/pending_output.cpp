// The pending file beside the name (and a device written in its stead) on POSIX systems.
#include <cerrno>
#include <chrono>
#include <string_view>

#include <fcntl.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/output_steps.h"
#include "platform/posix/interrupt_removal.h"
#include "platform/posix/output_internals.h"

namespace platform {

namespace {

using posix::identityOf;

int descriptorOf(const OutputPlace& place) {
    return posix::folderOf(place);
}

// Six letters or digits that another process cannot guess ahead.
std::string randomLetters() {
    static constexpr std::string_view kAlphabet =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char bytes[6] = {};
    if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        // Unpredictable enough to avoid collisions; O_EXCL keeps the creation safe anyway.
        auto mixed = static_cast<std::uint64_t>(
            std::chrono::steady_clock::now().time_since_epoch().count() ^ ::getpid());
        for (auto& byte : bytes) {
            mixed = mixed * 6364136223846793005u + 1442695040888963407u;
            byte = static_cast<unsigned char>(mixed >> 56);
        }
    }
    std::string letters;
    for (const unsigned char byte : bytes) {
        letters += kAlphabet[byte % kAlphabet.size()];
    }
    return letters;
}

// ".NAME.ideacrypt-XXXXXX.tmp": hidden, and a leftover (after kill -9 or a power cut) says
// where it came from. The name part is shortened so that the whole stays within the
// usual 255-byte limit of one file name.
std::string pendingEntryFor(const std::string& entry) {
    constexpr std::size_t kMaxNamePart = 200;
    std::string pending = ".";
    pending.append(entry, 0, kMaxNamePart);
    pending += ".ideacrypt-";
    pending += randomLetters();
    pending += ".tmp";
    return pending;
}

}  // namespace

bool posix::stillOurs(const OutputPlace& place, const PendingOutput& pending) {
    struct stat status {};
    return ::fstatat(descriptorOf(place), pending.entry.c_str(), &status, AT_SYMLINK_NOFOLLOW) ==
               0 &&
           identityOf(status) == pending.identity;
}

Status createPendingOutput(const OutputPlace& place, PendingOutput& pending) {
    if (place.kind != OutputKind::kNew && place.kind != OutputKind::kFile) {
        return Failure{OutputStep::kOpen, EINVAL};
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string entry = pendingEntryFor(place.entry);
        const int fd = posix::createRemovedOnInterrupt(
            descriptorOf(place), entry, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) {
                continue;
            }
            const int error = errno;
            posix::endRemovalOnInterrupt();
            return Failure{OutputStep::kOpen, error};
        }
        pending.entry = entry;
        pending.path = entry;
        struct stat status {};
        std::FILE* stream = ::fstat(fd, &status) == 0 ? ::fdopen(fd, "wb") : nullptr;
        if (stream == nullptr) {
            const int error = errno;
            ::close(fd);
            ::unlinkat(descriptorOf(place), entry.c_str(), 0);
            posix::endRemovalOnInterrupt();
            pending = PendingOutput{};
            return Failure{OutputStep::kOpen, error};
        }
        pending.stream = stream;
        pending.identity = identityOf(status);
        return {};
    }
    posix::endRemovalOnInterrupt();
    return Failure{OutputStep::kOpen, EEXIST};
}

Status openDeviceOutput(const OutputPlace& place, std::FILE*& stream) {
    if (place.kind != OutputKind::kDevice) {
        return Failure{OutputStep::kOpen, EINVAL};
    }
    // One of the program's descriptors: a copy of it, written where the shell pointed it.
    const int fd = place.descriptor >= 0 ? ::fcntl(place.descriptor, F_DUPFD_CLOEXEC, 0)
                                         : ::openat(descriptorOf(place), place.entry.c_str(),
                                                    O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return Failure{OutputStep::kOpen, errno};
    }
    struct stat status {};
    // A regular file put at the name meanwhile would be overwritten in place, without the
    // question and without the safety of the pending file.
    if (::fstat(fd, &status) != 0 ||
        (place.descriptor < 0 &&
         (S_ISREG(status.st_mode) || identityOf(status) != place.identity))) {
        ::close(fd);
        return Failure{OutputStep::kChanged, EEXIST};
    }
    stream = ::fdopen(fd, "wb");
    if (stream == nullptr) {
        const int error = errno;
        ::close(fd);
        return Failure{OutputStep::kOpen, error};
    }
    return {};
}

void discardPendingOutput(PendingOutput& pending, const OutputPlace& place) {
    if (pending.stream != nullptr) {
        std::fclose(pending.stream);
        pending.stream = nullptr;
    }
    // Only our own file: something else put at its name stays.
    if (!pending.entry.empty() && posix::stillOurs(place, pending)) {
        ::unlinkat(descriptorOf(place), pending.entry.c_str(), 0);
    }
    pending.entry.clear();
    posix::endRemovalOnInterrupt();
}

}  // namespace platform
