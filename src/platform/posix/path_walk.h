// Names walked one part at a time, each step judged by one trust rule (trust_rule.h)
// whether or not the kernel's fs.protected_* settings are on. What was judged is held open
// and handed on: the caller uses those descriptors, never the name again.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/posix/trust_rule.h"
#include "platform/system_handle.h"

namespace platform::posix {

// The name through which the kernel reaches the object a descriptor of ours holds, however
// it was opened (O_PATH too), with no lookup of the names that led to it.
inline std::string heldPath(int descriptor) {
    return "/proc/self/fd/" + std::to_string(descriptor);
}

// The names in the folder open as `folder` (for lookups only, or for reading), "." and ".."
// aside; none when it cannot be listed.
std::vector<std::string> namesIn(int folder);

// The end of a walk: the folder that holds the last part, the last part's name there, and
// what it holds, each opened for lookups only (O_PATH) and held, so that what was judged
// stays what it was (an open file's identity cannot pass to another file).
struct WalkedName {
    int error = 0;                   // the system's error number when the walk failed
    bool refused = false;            // the trust rule refused a link on the way (error is EACCES)
    Verdict verdict = Verdict::use;  // of what the name holds (nothing: use)
    Verdict folderVerdict = Verdict::follow;  // of the folder that holds it
    bool folderChosenByOthers = false;        // that folder was found where others may
                                              // rename, or is a working folder of unknown path
    Trail trail;                              // after the last part was looked up
    SystemHandle folder;
    struct stat folderStatus {};
    std::string entry;
    SystemHandle node;                  // what the name holds; none when nothing is there
    std::optional<struct stat> status;  // of `node`; nothing there (yet)
};

// Walks `name` from the root or the working folder, following the symbolic links on the
// way, including one at the last part, as far as the trust rule lets it (a refused link
// ends the walk). A name ending in "/" names a folder.
WalkedName walkName(const std::string& name, WalkPurpose purpose);

// The descriptor a name of the program's own descriptors stands for: /dev/stdin,
// /dev/stdout, /dev/stderr, /dev/fd/N and /proc/self/fd/N. Their links lead to what the
// shell connected, which may have no name (a pipe); nothing for any other name.
std::optional<int> descriptorNamed(const std::string& name);

}  // namespace platform::posix
