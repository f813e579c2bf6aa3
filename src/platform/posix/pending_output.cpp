// The pending file (and a device written in its stead) on POSIX systems.
//
// Where the pending file lives. In a folder others may write (a group folder without the
// sticky bit), they may rename or exchange any name there: a pending file beside the
// output's name could be swapped for a file of theirs between the last look at it and the
// rename, and theirs would take the name. So the pending file is made in a private folder
// beside the name (mkdirat, mode 0700, checked to be ours once opened), and every later
// step goes through that folder's descriptor: no one else can open, rename or replace what
// is inside, even after renaming the folder itself away, and the commit is
// renameat(private folder, file, target folder, name). A file made with O_TMPFILE would
// have no name until linkat, but linkat cannot replace a file, so a replacement would need
// such a private name anyway, and not every file system has O_TMPFILE.
//
// Being out of everyone else's reach, a new output can be made with the mode 0666 asked
// of the kernel, as any program makes a new file: the kernel applies the umask, or the
// folder's default access list (the private folder inherits it as its own default), and
// the group of a set-group-id folder. Nothing is computed by hand.
#include <cerrno>
#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "platform/output_steps.h"
#include "platform/output_test_hook.h"
#include "platform/posix/interrupt_removal.h"
#include "platform/posix/output_internals.h"
#include "platform/posix/path_walk.h"
#include "platform/system_handle.h"

namespace platform {

namespace {

using posix::folderOf;
using posix::identityOf;
using posix::privateFolderOf;

// Six letters or digits that another process cannot guess ahead.
std::string randomLetters() {
    if (const char* fixed = testing::pendingLetters()) {
        return fixed;
    }
    static_assert(posix::kPrivateFolderLetters == 6);
    static constexpr std::string_view kAlphabet =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char bytes[6] = {};
    if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        // Unpredictable enough to avoid collisions; mkdirat refuses a taken name anyway.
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

std::string privateFolderEntryFor(const std::string& entry) {
    return posix::privateFolderPrefix(entry) + randomLetters() +
           std::string(posix::kPrivateFolderSuffix);
}

// The access list a folder gives what is made in it (its default one), as the kernel keeps
// it; empty when it has none or the file system has no access lists.
std::vector<char> defaultAccessList(int folder) {
    constexpr const char* kDefaultList = "system.posix_acl_default";
    std::vector<char> list(1024);
    ssize_t size = ::fgetxattr(folder, kDefaultList, list.data(), list.size());
    if (size < 0 && errno == EBADF) {  // a folder open for lookups only (mode 0333)
        size = ::getxattr(posix::heldPath(folder).c_str(), kDefaultList, list.data(), list.size());
    }
    list.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
    return list;
}


// The folder just made is the one opened, checked through its descriptor before anything is
// made in it. Between mkdirat and openat another user with write access to the place's
// folder may have put one of theirs at the name, or exchanged ours with a folder of the
// user's that is not private (a link is not followed at all). Ours is the user's, mode 0700
// (with an access list, its mask then grants no named entry anything), empty with no
// folder in it, and gives what is made in it exactly what the place's folder gives a new
// file (it inherited its default access list, if any).
bool isOurNewFolder(int privateFolder, const struct stat& status, int placeFolder) {
    return S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() &&
           (status.st_mode & 0777) == S_IRWXU && status.st_nlink == 2 &&
           posix::namesIn(privateFolder).empty() &&
           defaultAccessList(privateFolder) == defaultAccessList(placeFolder);
}

enum class Made { done, nameTaken, failed };

// One attempt under a new private name, with the interrupts held throughout, so that
// whatever exists on disk is armed for removal before an interrupt can come.
Made makeIn(const OutputPlace& place, mode_t mode, PendingOutput& pending, int& error) {
    const posix::HeldInterrupts held;
    const std::string folderEntry = privateFolderEntryFor(place.entry);
    if (::mkdirat(folderOf(place), folderEntry.c_str(), S_IRWXU) != 0) {
        error = errno;
        return error == EEXIST ? Made::nameTaken : Made::failed;
    }
    // A test stands here for a neighbour who acts the instant the folder exists.
    testing::runAfterPrivateFolderMade();
    SystemHandle privateFolder(::openat(folderOf(place), folderEntry.c_str(),
                                        O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status {};
    if (!privateFolder.isOpen() || ::fstat(privateFolder.get(), &status) != 0 ||
        !isOurNewFolder(privateFolder.get(), status, folderOf(place))) {
        // Ours is elsewhere now, empty; what is at the name is left alone (it may be a
        // folder of the user's), and the output is not made (another attempt would leave
        // another empty folder).
        error = !privateFolder.isOpen() ? errno : EEXIST;
        return Made::failed;
    }
    // Locked while the job lives: a later job at the same name tells a leftover of a killed
    // job (removed, see leftovers.cpp) from this one, whose lock only its end releases.
    if (::flock(privateFolder.get(), LOCK_EX | LOCK_NB) != 0) {
        error = errno;
        return Made::failed;
    }
    posix::removeFolderOnInterrupt(folderOf(place), folderEntry, privateFolder.get(), status);
    pending.folder = std::move(privateFolder);
    pending.folderEntry = folderEntry;
    pending.folderIdentity = identityOf(status);

    const std::string entry = posix::pendingFileName(place.entry);
    SystemHandle fd(::openat(privateFolderOf(pending), entry.c_str(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (!fd.isOpen()) {
        error = errno;
        posix::removePendingOutput(pending, place);
        return Made::failed;
    }
    pending.entry = entry;
    posix::removeFileOnInterrupt(entry);
    // A test stands here for a signal that comes the moment the file exists.
    testing::runAfterPendingCreated();
    std::FILE* stream = ::fstat(fd.get(), &status) == 0 ? ::fdopen(fd.get(), "wb") : nullptr;
    if (stream == nullptr) {
        error = errno;
        fd = SystemHandle();
        posix::removePendingOutput(pending, place);
        return Made::failed;
    }
    fd.release();  // the stream's now: fclose closes it
    pending.stream = stream;
    pending.identity = identityOf(status);
    return Made::done;
}

}  // namespace

void posix::removePendingOutput(PendingOutput& pending, const OutputPlace& place) {
    if (pending.stream != nullptr) {
        std::fclose(pending.stream);
        pending.stream = nullptr;
    }
    if (pending.folder.isOpen()) {
        if (!pending.entry.empty()) {
            ::unlinkat(privateFolderOf(pending), pending.entry.c_str(), 0);
        }
        struct stat status {};
        if (::fstatat(folderOf(place), pending.folderEntry.c_str(), &status, AT_SYMLINK_NOFOLLOW) ==
                0 &&
            identityOf(status) == pending.folderIdentity) {
            ::unlinkat(folderOf(place), pending.folderEntry.c_str(), AT_REMOVEDIR);
        }
    }
    // Before the private folder's descriptor closes: the handler must not use it after.
    posix::endRemovalOnInterrupt();
    pending = PendingOutput{};
}

Status createPendingOutput(const OutputPlace& place, PendingOutput& pending, OutputAccess access) {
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
    int error = EEXIST;
    for (int attempt = 0; attempt < 100; ++attempt) {
        switch (makeIn(place, mode, pending, error)) {
            case Made::done:
                return {};
            case Made::nameTaken:
                continue;
            case Made::failed:
                posix::endRemovalOnInterrupt();  // the handlers installed for the attempt
                return Failure{Step::create, error};
        }
    }
    posix::endRemovalOnInterrupt();
    return Failure{Step::create, EEXIST};
}

Status openDeviceOutput(const OutputPlace& place, std::FILE*& stream) {
    if (place.kind != OutputKind::device) {
        return Failure{Step::create, EINVAL};
    }
    // One of the program's descriptors: a copy of it, written where the shell pointed it.
    SystemHandle fd(place.descriptor >= 0
                        ? ::fcntl(place.descriptor, F_DUPFD_CLOEXEC, 0)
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

void discardPendingOutput(PendingOutput& pending, const OutputPlace& place) {
    posix::removePendingOutput(pending, place);
}

}  // namespace platform
