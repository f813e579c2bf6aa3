// The walk: every part opened with O_PATH | O_NOFOLLOW relative to the folder before it,
// so what is judged (a link, its owner, a folder) is what is then used.
#include "platform/posix/path_walk.h"

#include <cerrno>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace platform::posix {

namespace {

// The kernel's own limit on the links one lookup follows.
constexpr int kMaxLinks = 40;

// The parts of `path` in front of `parts`; a trailing "/" becomes a last part ".", so
// that the name must be a folder.
void prependParts(std::string_view path, std::deque<std::string>& parts) {
    std::deque<std::string> front;
    std::size_t at = 0;
    while (at < path.size()) {
        const std::size_t slash = path.find('/', at);
        const std::size_t end = slash == std::string_view::npos ? path.size() : slash;
        if (end > at) {
            front.emplace_back(path.substr(at, end - at));
        }
        at = end + 1;
    }
    if (!path.empty() && path.back() == '/') {
        front.emplace_back(".");
    }
    parts.insert(parts.begin(), front.begin(), front.end());
}

SystemHandle openStart(std::string_view path) {
    return SystemHandle(
        ::open(!path.empty() && path.front() == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
}

// The target of the link open as `link` (an O_PATH descriptor of the link itself).
std::optional<std::string> linkTarget(int link, const struct stat& status) {
    std::string target(static_cast<std::size_t>(status.st_size > 0 ? status.st_size : 255) + 1,
                       '\0');
    const ssize_t length = ::readlinkat(link, "", target.data(), target.size());
    if (length < 0) {
        return std::nullopt;
    }
    if (length == 0 || static_cast<std::size_t>(length) >= target.size()) {
        errno = length == 0 ? ENOENT : ENAMETOOLONG;  // changed meanwhile: try no further
        return std::nullopt;
    }
    target.resize(static_cast<std::size_t>(length));
    return target;
}

WalkedName failedWalk(int error, bool refused = false) {
    WalkedName walked;
    walked.error = error;
    walked.refused = refused;
    return walked;
}

// Where a walk stands: the folder it is in, how that folder was judged, and the trail.
struct Position {
    SystemHandle folder;
    Verdict folderVerdict = Verdict::follow;
    bool folderChosenByOthers = false;
    Trail trail;
};

// A walk starts, or starts again at an absolute link's target, judged afresh.
Position startAt(std::string_view path) {
    Position at;
    at.folder = openStart(path);
    return at;
}

// The working folder, judged as if its path had been typed: a relative name starts in a
// folder that may be anyone's (the user may have gone into a neighbour's folder, or one
// reached through theirs). Its folders are found from it upwards, each through the one
// below it (".."), not by the name getcwd gives, which may no longer lead there (and which
// an emulator may send elsewhere); then judged from the root down. When that fails, nothing
// is known of who may have put things there, and it is judged as a folder others may rename
// in that is not the user's.
Position startAtWorkingFolder(WalkPurpose purpose) {
    Position at = startAt(".");
    if (!at.folder.isOpen()) {
        return at;
    }
    constexpr int kDeepest = 4096;        // beyond any path the system can name
    std::vector<struct stat> upwards(1);  // the working folder first, the root last
    bool known = ::fstat(at.folder.get(), &upwards[0]) == 0;
    bool atRoot = false;
    SystemHandle current(::openat(at.folder.get(), ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    for (int depth = 0; known && !atRoot && depth < kDeepest; ++depth) {
        SystemHandle parent(::openat(current.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat status {};
        known = parent.isOpen() && ::fstat(parent.get(), &status) == 0;
        // The root is its own parent.
        atRoot = known && status.st_dev == upwards.back().st_dev &&
                 status.st_ino == upwards.back().st_ino;
        if (known && !atRoot) {
            upwards.push_back(status);
            current = std::move(parent);
        }
    }
    if (!atRoot) {
        at.trail = Trail{true, true};
        at.folderVerdict = Verdict::readOnly;
        at.folderChosenByOthers = true;
        return at;
    }
    const uid_t user = ::geteuid();
    for (std::size_t below = upwards.size() - 1; below > 0; --below) {
        at.trail = afterLookupIn(at.trail, upwards[below], user);
        at.folderVerdict = judge(at.trail, upwards[below - 1], purpose, user);
        at.folderChosenByOthers = at.trail.othersMayRename;
    }
    return at;
}

WalkedName endOfWalk(Position& at, const struct stat& folderStatus, std::string entry,
                     SystemHandle node, std::optional<struct stat> status, Verdict verdict) {
    WalkedName walked;
    walked.verdict = verdict;
    walked.folderVerdict = at.folderVerdict;
    walked.folderChosenByOthers = at.folderChosenByOthers;
    walked.trail = at.trail;
    walked.folder = std::move(at.folder);
    walked.folderStatus = folderStatus;
    walked.entry = std::move(entry);
    walked.node = std::move(node);
    walked.status = status;
    return walked;
}

}  // namespace

WalkedName walkName(const std::string& name, WalkPurpose purpose) {
    if (name.empty()) {
        return failedWalk(ENOENT);
    }
    const uid_t user = ::geteuid();
    std::deque<std::string> parts;
    prependParts(name, parts);
    Position at = name.front() == '/' ? startAt(name) : startAtWorkingFolder(purpose);
    if (!at.folder.isOpen()) {
        return failedWalk(errno);
    }
    if (parts.empty()) {  // "/" itself
        parts.emplace_back(".");
    }
    int links = 0;
    while (!parts.empty()) {
        const std::string part = std::move(parts.front());
        parts.pop_front();
        const bool last = parts.empty();
        struct stat folderStatus {};
        if (::fstat(at.folder.get(), &folderStatus) != 0) {
            return failedWalk(errno);
        }
        at.trail = afterLookupIn(at.trail, folderStatus, user);
        SystemHandle node(::openat(at.folder.get(), part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!node.isOpen()) {
            if (errno == ENOENT && last) {
                return endOfWalk(at, folderStatus, part, SystemHandle(), std::nullopt,
                                 Verdict::use);
            }
            return failedWalk(errno);
        }
        struct stat status {};
        if (::fstat(node.get(), &status) != 0) {
            return failedWalk(errno);
        }
        const Verdict verdict = judge(at.trail, status, purpose, user);
        if (S_ISLNK(status.st_mode)) {
            if (verdict != Verdict::follow) {
                return failedWalk(EACCES, true);
            }
            if (++links > kMaxLinks) {
                return failedWalk(ELOOP);
            }
            const auto target = linkTarget(node.get(), status);
            if (!target) {
                return failedWalk(errno);
            }
            prependParts(*target, parts);
            // Following a trusted link does not end the shared part of the walk when the
            // target is relative: it goes on from the folder that holds the link, where the
            // neighbour may have moved or replaced the folders the target climbs through. An
            // absolute target starts again at "/", judged as if the user had typed it: the
            // link's content is the user's or the superuser's own choice.
            if (target->front() == '/') {
                at = startAt(*target);
                if (!at.folder.isOpen()) {
                    return failedWalk(errno);
                }
            }
            if (parts.empty()) {  // a link to "/"
                parts.emplace_back(".");
            }
            continue;
        }
        if (last) {
            return endOfWalk(at, folderStatus, part, std::move(node), status, verdict);
        }
        if (!S_ISDIR(status.st_mode)) {
            return failedWalk(ENOTDIR);
        }
        at.folder = std::move(node);
        at.folderVerdict = verdict;
        at.folderChosenByOthers = at.trail.othersMayRename;
    }
    return failedWalk(ENOENT);  // not reached: the last part always ends the walk
}

std::vector<std::string> namesIn(int folder) {
    std::vector<std::string> names;
    SystemHandle copy(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    DIR* listing = copy.isOpen() ? ::fdopendir(copy.get()) : nullptr;
    if (listing == nullptr) {
        return names;
    }
    copy.release();  // the listing's now: closedir closes it
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            names.emplace_back(name);
        }
    }
    ::closedir(listing);
    return names;
}

std::optional<int> descriptorNamed(const std::string& name) {
    if (name == "/dev/stdin") {
        return 0;
    }
    if (name == "/dev/stdout") {
        return 1;
    }
    if (name == "/dev/stderr") {
        return 2;
    }
    for (const std::string_view prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        if (name.size() > prefix.size() && name.size() <= prefix.size() + 9 &&
            std::string_view(name).substr(0, prefix.size()) == prefix) {
            int number = 0;
            for (const char digit : std::string_view(name).substr(prefix.size())) {
                if (digit < '0' || digit > '9') {
                    return std::nullopt;
                }
                number = number * 10 + (digit - '0');
            }
            return number;
        }
    }
    return std::nullopt;
}

}  // namespace platform::posix
