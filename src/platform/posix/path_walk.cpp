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

bool othersMayWrite(const struct stat& folder) {
    return (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

bool ownedByUserOrFolderOwner(const struct stat& file, const struct stat& folder) {
    return file.st_uid == ::geteuid() || file.st_uid == folder.st_uid;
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

// A link that another user left where others may write may lead anywhere they like. The
// superuser's links are trusted as the superuser is.
bool isForeignLink(const struct stat& link, const struct stat& folder) {
    return othersMayWrite(folder) && !ownedByUserOrFolderOwner(link, folder) && link.st_uid != 0;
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

WalkedName failedWalk(int error, bool foreign = false) {
    WalkedName walked;
    walked.error = error;
    walked.foreign = foreign;
    return walked;
}

WalkedName endOfWalk(Descriptor folder, std::string entry, std::optional<struct stat> status) {
    WalkedName walked;
    if (::fstat(folder.get(), &walked.folderStatus) != 0) {
        return failedWalk(errno);
    }
    walked.folder = std::move(folder);
    walked.entry = std::move(entry);
    walked.status = status;
    return walked;
}

}  // namespace

WalkedName walkName(const std::string& name) {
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
    int links = 0;
    while (!parts.empty()) {
        const std::string part = std::move(parts.front());
        parts.pop_front();
        const bool last = parts.empty();
        Descriptor node(::openat(folder.get(), part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (node.get() < 0) {
            if (errno == ENOENT && last) {
                return endOfWalk(std::move(folder), part, std::nullopt);
            }
            return failedWalk(errno);
        }
        struct stat status {};
        if (::fstat(node.get(), &status) != 0) {
            return failedWalk(errno);
        }
        if (S_ISLNK(status.st_mode)) {
            struct stat folderStatus {};
            if (::fstat(folder.get(), &folderStatus) != 0) {
                return failedWalk(errno);
            }
            if (isForeignLink(status, folderStatus)) {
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
            if (target->front() == '/') {
                folder = openStart(*target);
                if (folder.get() < 0) {
                    return failedWalk(errno);
                }
            }
            if (parts.empty()) {  // a link to "/"
                parts.emplace_back(".");
            }
            continue;
        }
        if (last) {
            return endOfWalk(std::move(folder), part, status);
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
