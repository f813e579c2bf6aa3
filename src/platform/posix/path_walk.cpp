// The walk: every part opened with O_PATH | O_NOFOLLOW relative to the folder before it,
// so what is judged (a link, its owner, a folder) is what is then used.
#include "platform/posix/path_walk.h"

#include <cerrno>
#include <deque>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

namespace platform::posix {

Descriptor::~Descriptor() {
    if (value_ >= 0) {
        ::close(value_);
    }
}

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
    if (this != &other) {
        if (value_ >= 0) {
            ::close(value_);
        }
        value_ = other.release();
    }
    return *this;
}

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

Descriptor openStart(std::string_view path) {
    return Descriptor(
        ::open(!path.empty() && path.front() == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
}

// The trust boundary, the one rule every step of every walk is judged by.
//
// A folder that users other than its owner may write (group- or world-writable, sticky or
// not) lets them add, and unless it is sticky also rename and remove, what it holds. Once
// the walk has looked up a name in such a folder, everything after it is judged as shared,
// whoever owns the folders that follow: a neighbour may have put their own folder there,
// or renamed the user's away and put theirs in its place, and a folder of theirs holds
// whatever they like. Folders are passed through (they only lead further, and stay
// judged as shared); what else the walk meets is trusted only when it belongs to the user
// (the effective one) or to the superuser, who could have changed it anyway:
//   - a link is followed only then, and only when it has no second name, since a hard
//     link to someone's link is one more link at a place its owner never chose;
//   - what the name holds (a pipe, a socket, a device, a file to replace) is used only
//     then; a regular file of anyone's may still be read (an input, a key file: its
//     bytes are judged by whoever reads them), but never written through or replaced,
//     as the kernel's protected_regular refuses it, so that it never hands the output to
//     its owner.
// The superuser gets the same protection: the program relies on no fs.protected_*.
//
// Following a trusted link does not end the shared part of the walk when the target is
// relative: it goes on from the folder that holds the link, where the neighbour may have
// moved or replaced the folders the target climbs through. An absolute target starts
// again at "/", and is judged as if the user had typed it: the link's content is the
// user's or the superuser's own choice, and whatever it passes is judged afresh, so that
// a target that enters a shared folder is shared from there on. (Which of the user's own
// links sits at a name in a folder others may rename in is theirs to change; the rule
// keeps them to the user's choices.)
struct Trail {
    bool shared = false;  // the walk has entered a folder others may write
};

bool othersMayWrite(const struct stat& folder) {
    return (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

bool trustedOwner(const struct stat& node) {
    return node.st_uid == ::geteuid() || node.st_uid == 0;
}

// `node` was found in `folder`: may the walk use it?
bool judge(Trail& trail, const struct stat& folder, const struct stat& node, WalkPurpose purpose) {
    trail.shared = trail.shared || othersMayWrite(folder);
    if (!trail.shared || S_ISDIR(node.st_mode)) {
        return true;
    }
    if (S_ISLNK(node.st_mode)) {
        return trustedOwner(node) && node.st_nlink == 1;
    }
    return trustedOwner(node) || (S_ISREG(node.st_mode) && purpose == WalkPurpose::read);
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

WalkedName endOfWalk(Descriptor folder, const struct stat& folderStatus, std::string entry,
                     std::optional<struct stat> status, bool trusted) {
    WalkedName walked;
    walked.folderStatus = folderStatus;
    walked.trusted = trusted;
    walked.folder = std::move(folder);
    walked.entry = std::move(entry);
    walked.status = status;
    return walked;
}

}  // namespace

WalkedName walkName(const std::string& name, WalkPurpose purpose) {
    if (name.empty()) {
        return failedWalk(ENOENT);
    }
    std::deque<std::string> parts;
    prependParts(name, parts);
    Descriptor folder = openStart(name);
    if (folder.get() < 0) {
        return failedWalk(errno);
    }
    if (parts.empty()) {  // "/" itself
        parts.emplace_back(".");
    }
    Trail trail;
    int links = 0;
    while (!parts.empty()) {
        const std::string part = std::move(parts.front());
        parts.pop_front();
        const bool last = parts.empty();
        struct stat folderStatus {};
        if (::fstat(folder.get(), &folderStatus) != 0) {
            return failedWalk(errno);
        }
        Descriptor node(::openat(folder.get(), part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (node.get() < 0) {
            if (errno == ENOENT && last) {
                return endOfWalk(std::move(folder), folderStatus, part, std::nullopt, true);
            }
            return failedWalk(errno);
        }
        struct stat status {};
        if (::fstat(node.get(), &status) != 0) {
            return failedWalk(errno);
        }
        const bool trusted = judge(trail, folderStatus, status, purpose);
        if (S_ISLNK(status.st_mode)) {
            if (!trusted) {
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
            if (target->front() == '/') {  // judged afresh from "/": see judge
                folder = openStart(*target);
                if (folder.get() < 0) {
                    return failedWalk(errno);
                }
                trail = Trail{};
            }
            if (parts.empty()) {  // a link to "/"
                parts.emplace_back(".");
            }
            continue;
        }
        if (last) {
            return endOfWalk(std::move(folder), folderStatus, part, status, trusted);
        }
        if (!S_ISDIR(status.st_mode)) {
            return failedWalk(ENOTDIR);
        }
        folder = std::move(node);
    }
    return failedWalk(ENOENT);  // not reached: the last part always ends the walk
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
