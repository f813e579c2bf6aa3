// Putting a complete pending output in place of its name on POSIX systems.
#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/output_steps.h"
#include "platform/output_test_hook.h"
#include "platform/posix/carry_over.h"
#include "platform/posix/interrupt_removal.h"
#include "platform/posix/output_internals.h"

namespace platform {

namespace {

using posix::folderOf;
using posix::identityOf;

// A new name: made without replacing anything that appeared there meanwhile.
Status moveToNewName(const OutputPlace& place, const PendingOutput& pending) {
    const int folder = folderOf(place);
    if (::renameat2(folder, pending.entry.c_str(), folder, place.entry.c_str(), RENAME_NOREPLACE) ==
        0) {
        return {};
    }
    if (errno == EEXIST) {
        return Failure{OutputStep::kChanged, EEXIST};
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return Failure{OutputStep::kReplace, errno};
    }
    // A file system without that flag: a hard link also refuses an existing name.
    if (::linkat(folder, pending.entry.c_str(), folder, place.entry.c_str(), 0) != 0) {
        return Failure{errno == EEXIST ? OutputStep::kChanged : OutputStep::kReplace, errno};
    }
    ::unlinkat(folder, pending.entry.c_str(), 0);
    return {};
}

// An existing name: replaced only while it still holds the file that was found (and that
// the user agreed to replace).
Status moveOverFound(const OutputPlace& place, const PendingOutput& pending) {
    const int folder = folderOf(place);
    struct stat status {};
    if (::fstatat(folder, place.entry.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
        identityOf(status) != place.identity) {
        return Failure{OutputStep::kChanged, EEXIST};
    }
    if (::renameat(folder, pending.entry.c_str(), folder, place.entry.c_str()) != 0) {
        return Failure{OutputStep::kReplace, errno};
    }
    return {};
}

// The rename itself reaches the disk only with its folder. A folder opened only for
// lookups cannot be flushed, nor can it on some file systems; nothing more can be done then.
Status flushFolder(const OutputPlace& place) {
    if (::fsync(folderOf(place)) == 0 || errno == EBADF || errno == EINVAL) {
        return {};
    }
    return Failure{OutputStep::kReplace, errno};
}

// Everything before the move: the data and the access rules on the disk, the pending name
// still ours. The stream is closed in any case.
Status finishPending(PendingOutput& pending, const OutputPlace& place, OutputAccess access) {
    const int fd = ::fileno(pending.stream);
    Status result;
    if (std::fflush(pending.stream) != 0) {
        result = Failure{OutputStep::kWrite, errno};
    } else {
        result = posix::giveAccessRules(place, fd, access);
    }
    // Before the move: a power cut after it must find the data, not an empty file.
    if (result && ::fsync(fd) != 0) {
        result = Failure{OutputStep::kFlush, errno};
    }
    if (result && !posix::stillOurs(place, pending)) {
        result = Failure{OutputStep::kReplace, EEXIST};
    }
    const int closed = std::fclose(pending.stream);
    const int closeError = errno;
    pending.stream = nullptr;
    if (result && closed != 0) {
        result = Failure{OutputStep::kWrite, closeError};
    }
    return result;
}

}  // namespace

Status commitPendingOutput(PendingOutput& pending, const OutputPlace& place, OutputAccess access) {
    Status result = finishPending(pending, place, access);
    if (result) {
        testing::runBeforeTakingName();
        result = place.kind == OutputKind::kFile ? moveOverFound(place, pending)
                                                 : moveToNewName(place, pending);
    }
    if (!result) {
        discardPendingOutput(pending, place);
        return result;
    }
    pending.entry.clear();
    posix::endRemovalOnInterrupt();
    return flushFolder(place);
}

}  // namespace platform
