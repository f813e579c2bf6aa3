// Putting a complete pending output in place of its name on POSIX systems: moved out of
// its private folder (private_folder.h) to the name, through both folders' descriptors.
#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/output_steps.h"
#include "platform/output_test_hook.h"
#include "platform/posix/carry_over.h"
#include "platform/posix/output_internals.h"
#include "platform/posix/pending_output.h"
#include "platform/posix/private_folder.h"
#include "platform/posix/stat_identity.h"

namespace platform {

namespace {

using posix::folderOf;
using posix::identityOf;

// The system's error number of a failed move out of the private folder, as the output's
// failure: an existing name where there was none is a change.
Failure moveFailure(int error) {
    return Failure{error == EEXIST ? Step::changed : Step::replace, error};
}

// A new name: made without replacing anything that appeared there meanwhile.
Status moveToNewName(const OutputPlace& place, posix::PrivateFolder& folder) {
    if (const int error = folder.moveFileToNewName(place.entry); error != 0) {
        return moveFailure(error);
    }
    return {};
}

// An existing name: replaced only while it still holds the file that was found (and that
// the user agreed to replace).
Status moveOverFound(const OutputPlace& place, posix::PrivateFolder& folder) {
    struct stat status {};
    if (::fstatat(folderOf(place), place.entry.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
        identityOf(status) != place.identity) {
        return Failure{Step::changed, EEXIST};
    }
    if (const int error = folder.moveFileOver(place.entry); error != 0) {
        return Failure{Step::replace, error};
    }
    return {};
}

// What the name holds right after the move is the file written: in a folder others may
// write, they can rename it the next instant as they could later, but the job says it is
// done only if it was in place.
bool nameHolds(const OutputPlace& place, const PendingOutput& pending) {
    struct stat status {};
    return ::fstatat(folderOf(place), place.entry.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
           identityOf(status) == pending.identity;
}

// The rename itself reaches the disk only with its folder. A folder opened only for
// lookups cannot be flushed, nor can it on some file systems; nothing more can be done then.
Status flushFolder(const OutputPlace& place) {
    if (::fsync(folderOf(place)) == 0 || errno == EBADF || errno == EINVAL) {
        return {};
    }
    return Failure{Step::replace, errno};
}

// Everything before the move: the data and the access rules on the disk. The stream is
// closed in any case.
Status finishPending(PendingOutput& pending, const OutputPlace& place, OutputAccess access) {
    const int fd = ::fileno(pending.stream);
    Status result;
    if (std::fflush(pending.stream) != 0) {
        result = Failure{Step::write, errno};
    } else {
        result = posix::giveAccessRules(place, fd, access);
    }
    // Before the move: a power cut after it must find the data, not an empty file.
    if (result && ::fsync(fd) != 0) {
        result = Failure{Step::flush, errno};
    }
    const int closed = std::fclose(pending.stream);
    const int closeError = errno;
    pending.stream = nullptr;
    if (result && closed != 0) {
        result = Failure{Step::write, closeError};
    }
    return result;
}

}  // namespace

Status commitPendingOutput(PendingOutputPtr pending, const OutputPlace& place,
                           OutputAccess access) {
    Status result = finishPending(*pending, place, access);
    if (result) {
        testing::runBeforeTakingName();
        result = place.kind == OutputKind::file ? moveOverFound(place, pending->folder)
                                                : moveToNewName(place, pending->folder);
    }
    if (!result) {
        pending.reset();  // the pending file and its folder go; the name keeps what it held
        return result;
    }
    // The file has left the private folder: only the empty folder is left to remove.
    testing::runAfterTakingName();
    const bool inPlace = nameHolds(place, *pending);
    pending->folder.remove();
    if (!inPlace) {
        return Failure{Step::changed, EEXIST};
    }
    return flushFolder(place);
}

}  // namespace platform
