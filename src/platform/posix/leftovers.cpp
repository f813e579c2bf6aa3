// What a killed job left at an output's name: its private folder ".NAME.ideacrypt-XXXXXX.tmp"
// with the partial output in it (see pending_output.cpp), which nothing else would ever
// remove. A running job holds a lock on its private folder from before it writes into it;
// a folder of the user's own at the same name that no one holds locked and that holds a
// pending file and nothing else is a leftover, and goes. Only where no one else may rename:
// there a neighbour could give one of the user's own folders a leftover's name.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/output_steps.h"
#include "platform/posix/output_internals.h"
#include "platform/posix/path_walk.h"
#include "platform/system_handle.h"

namespace platform {

namespace {

using posix::identityOf;
using posix::namesIn;

bool isPrivateFolderName(std::string_view name, const std::string& prefix) {
    const std::size_t length =
        prefix.size() + posix::kPrivateFolderLetters + posix::kPrivateFolderSuffix.size();
    return name.size() == length && name.substr(0, prefix.size()) == prefix &&
           name.substr(name.size() - posix::kPrivateFolderSuffix.size()) ==
               posix::kPrivateFolderSuffix;
}

// Removes the leftover `name` of `folder`, if it is one: a private folder of the user's,
// locked by no running job, holding the pending file `pendingName` and nothing else. A
// folder with no pending file yet may be a job's that has just made it and is about to
// lock it: it stays.
bool removeLeftover(int folder, const std::string& name, const std::string& pendingName) {
    const SystemHandle held(
        ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status {};
    if (!held.isOpen() || ::fstat(held.get(), &status) != 0 || status.st_uid != ::geteuid() ||
        (status.st_mode & 0777) != S_IRWXU || ::flock(held.get(), LOCK_EX | LOCK_NB) != 0) {
        return false;
    }
    struct stat pending {};
    if (namesIn(held.get()) != std::vector<std::string>{pendingName} ||
        ::fstatat(held.get(), pendingName.c_str(), &pending, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(pending.st_mode) || ::unlinkat(held.get(), pendingName.c_str(), 0) != 0) {
        return false;
    }
    // Held open, the folder's identity is its own: what the name holds is it, or it stays.
    struct stat atName {};
    return ::fstatat(folder, name.c_str(), &atName, AT_SYMLINK_NOFOLLOW) == 0 &&
           identityOf(atName) == identityOf(status) &&
           ::unlinkat(folder, name.c_str(), AT_REMOVEDIR) == 0;
}

}  // namespace

std::vector<std::string> removeLeftovers(const OutputPlace& place) {
    std::vector<std::string> removed;
    if (place.refusal || (place.kind != OutputKind::newFile && place.kind != OutputKind::file) ||
        place.othersMayRename) {
        return removed;
    }
    const int folder = posix::folderOf(place);
    const std::string prefix = posix::privateFolderPrefix(place.entry);
    for (const std::string& name : namesIn(folder)) {
        if (isPrivateFolderName(name, prefix) &&
            removeLeftover(folder, name, posix::pendingFileName(place.entry))) {
            removed.push_back(name);
        }
    }
    return removed;
}

}  // namespace platform
