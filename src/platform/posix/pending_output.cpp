// The pending file (and a device written in its stead) on POSIX systems.
//
// Where the pending file lives. In a folder others may write (a group folder without the
// sticky bit), they may rename or exchange any name there: a pending file beside the
// output's name could be swapped for a file of theirs between the last look at it and the
// rename, and theirs would take the name. So the pending file is made in a private folder
// beside the name (mkdirat, mode 0700, checked to be ours once opened; its whole life is
// posix::PrivateFolder's, private_folder.h), and every later step goes through that
// folder's descriptor: no one else can open, rename or replace what is inside, even after
// renaming the folder itself away, and the commit is renameat(private folder, file, target
// folder, name). A file made with O_TMPFILE would
// have no name until linkat, but linkat cannot replace a file, so a replacement would need
// such a private name anyway, and not every file system has O_TMPFILE.
//
// Being out of everyone else's reach, a new output can be made with the mode 0666 asked
// of the kernel, as any program makes a new file: the kernel applies the umask, or the
// folder's default access list (the private folder inherits it as its own default), and
// the group of a set-group-id folder. Nothing is computed by hand.
#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/output_steps.h"
#include "platform/posix/output_internals.h"
#include "platform/posix/pending_output.h"
#include "platform/posix/stat_identity.h"
#include "platform/system_handle.h"

namespace platform {

using posix::folderOf;
using posix::identityOf;

PendingOutput::~PendingOutput() {
    if (stream != nullptr) {
        std::fclose(stream);
    }
}

void DiscardPendingOutput::operator()(PendingOutput* pending) const noexcept {
    delete pending;
}

std::FILE* streamOf(PendingOutput& pending) {
    return pending.stream;
}

Status createPendingOutput(const OutputPlace& place, PendingOutputPtr& pending,
                           OutputAccess access) {
    if (place.kind != OutputKind::newFile && place.kind != OutputKind::file) {
        return Failure{Step::create, EINVAL};
    }
    // A new output gets what any new file there gets; so does a replacement in a folder
    // others may write (what the kernel gives it then bounds what the replaced file's rules
    // may grant, see carry_over.h). Any other replacement (given the replaced file's rules
    // at the commit) and a key file stay owner-only.
    const bool likeNewFile = place.kind == OutputKind::newFile || place.foundInSharedFolder;
    const mode_t mode =
        access == OutputAccess::likeReplaced && likeNewFile ? 0666 : S_IRUSR | S_IWUSR;
    // Whatever fails from here leaves nothing: `made` goes, and its private folder with it.
    PendingOutputPtr made(new PendingOutput);
    if (const int error = made->folder.make(folderOf(place), place.entry); error != 0) {
        return Failure{Step::create, error};
    }
    int error = 0;
    SystemHandle file = made->folder.createFile(mode, error);
    if (!file.isOpen()) {
        return Failure{Step::create, error};
    }
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) {
        return Failure{Step::create, errno};
    }
    made->stream = ::fdopen(file.get(), "wb");
    if (made->stream == nullptr) {
        return Failure{Step::create, errno};
    }
    file.release();  // the stream's now: fclose closes it
    made->identity = identityOf(status);
    pending = std::move(made);
    return {};
}

Status openDeviceOutput(const OutputPlace& place, std::FILE*& stream) {
    if (place.kind != OutputKind::device) {
        return Failure{Step::create, EINVAL};
    }
    // One of the program's descriptors: a copy of it, written where the shell pointed it.
    SystemHandle fd(place.descriptor >= 0 ? ::fcntl(place.descriptor, F_DUPFD_CLOEXEC, 0)
                                          : ::openat(folderOf(place), place.entry.c_str(),
                                                     O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    if (!fd.isOpen()) {
        return Failure{Step::create, errno};
    }
    struct stat status {};
    // A regular file put at the name meanwhile would be overwritten in place, without the
    // question and without the safety of the pending file.
    if (::fstat(fd.get(), &status) != 0 ||
        (place.descriptor < 0 &&
         (S_ISREG(status.st_mode) || identityOf(status) != place.identity))) {
        return Failure{Step::changed, EEXIST};
    }
    stream = ::fdopen(fd.get(), "wb");
    if (stream == nullptr) {
        return Failure{Step::create, errno};
    }
    fd.release();  // the stream's now: fclose closes it
    return {};
}

}  // namespace platform
