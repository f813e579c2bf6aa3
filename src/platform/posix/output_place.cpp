// Finding where an output goes on POSIX systems: the walk of path_walk.h, whose trust rule
// judges every step, then what the name holds as an open for writing would see it.
#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/output_steps.h"
#include "platform/posix/output_internals.h"
#include "platform/posix/path_walk.h"
#include "platform/posix/stat_identity.h"
#include "platform/system_handle.h"

namespace platform {

namespace {

using posix::identityOf;

OutputPlace refusedPlace(Step step, int error) {
    OutputPlace place;
    place.refusal = Failure{step, error};
    return place;
}

// The walk ended at a folder opened for lookups only; one opened for reading can also be
// flushed to the disk. A folder the user may only pass through and write (mode 0333)
// stays open for lookups.
SystemHandle folderOf(posix::WalkedName& walked) {
    SystemHandle readable(::openat(walked.folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return readable.isOpen() ? std::move(readable) : std::move(walked.folder);
}

// In a sticky folder only the file's owner, the folder's owner and the superuser may
// replace a file.
bool stickyForbidsReplacing(const struct stat& file, const struct stat& folder) {
    const uid_t user = ::geteuid();
    return (folder.st_mode & S_ISVTX) != 0 && user != 0 && file.st_uid != user &&
           folder.st_uid != user;
}

// `verdict`: what the walk's trust rule said of it.
void describeExisting(OutputPlace& place, const struct stat& status, const struct stat& folder,
                      posix::Verdict verdict) {
    place.identity = identityOf(status);
    if (S_ISDIR(status.st_mode)) {
        place.refusal = Failure{Step::place, EISDIR};
        return;
    }
    if (!S_ISREG(status.st_mode)) {
        if (verdict != posix::Verdict::use) {
            place.refusal = Failure{Step::foreign, EACCES};
            return;
        }
        place.kind = OutputKind::device;
        place.blockDevice = S_ISBLK(status.st_mode);
        return;
    }
    place.kind = OutputKind::file;
    // As an open for writing would decide: the mode bits for the effective user (anything
    // for the superuser) and the kernel's rule for sticky folders; and never a file the
    // trust rule refuses, another user's where others may write.
    place.writable =
        verdict == posix::Verdict::use &&
        ::faccessat(place.directory.get(), place.entry.c_str(), W_OK, AT_EACCESS) == 0 &&
        !stickyForbidsReplacing(status, folder);
}

// A name of one of the program's descriptors: written directly, whatever it is.
OutputPlace descriptorPlace(int descriptor) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        return refusedPlace(Step::place, errno);
    }
    if (S_ISDIR(status.st_mode)) {
        return refusedPlace(Step::place, EISDIR);
    }
    OutputPlace place;
    place.kind = OutputKind::device;
    place.descriptor = descriptor;
    place.identity = identityOf(status);
    place.blockDevice = S_ISBLK(status.st_mode);
    return place;
}

}  // namespace

FileSharing sharingOf(std::FILE* stream) {
    struct stat status {};
    const int descriptor = ::fileno(stream);
    if (::fstat(descriptor, &status) != 0) {
        return {0, 0};
    }
    return {posix::hasAccessList(descriptor) ? 0u : static_cast<unsigned>(status.st_mode & 077),
            static_cast<std::uint64_t>(status.st_gid)};
}

OutputPlace findOutputPlace(const std::string& name) {
    if (const auto descriptor = posix::descriptorNamed(name)) {
        return descriptorPlace(*descriptor);
    }
    posix::WalkedName walked = posix::walkName(name, posix::WalkPurpose::write);
    if (walked.refused) {
        return refusedPlace(Step::foreign, walked.error);
    }
    if (walked.error != 0) {
        return refusedPlace(Step::place, walked.error);
    }
    // Past a shared folder, the folder the output is made in must be the user's or the
    // superuser's: a neighbour's folder (put in place of the user's, or made before the
    // user made it) would hand them the output.
    if (walked.folderVerdict != posix::Verdict::follow) {
        return refusedPlace(Step::place, EACCES);
    }
    OutputPlace place;
    place.entry = walked.entry;
    place.foundInSharedFolder = walked.trail.shared;
    place.othersMayRename = walked.trail.othersMayRename;
    // A folder found where others may rename may be another of the user's folders that a
    // neighbour put at its name (one shared with a group, one with a default access list):
    // what is made there is the user's alone.
    if (walked.folderChosenByOthers) {
        place.sharedAtMost = 0;
    }
    place.directory = folderOf(walked);
    if (!walked.status) {
        place.kind = OutputKind::newFile;
        return place;
    }
    describeExisting(place, *walked.status, walked.folderStatus, walked.verdict);
    if (!place.refusal) {
        place.found = std::move(walked.node);
    }
    return place;
}

}  // namespace platform
