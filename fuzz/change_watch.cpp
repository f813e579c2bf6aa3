#include "change_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fuzz {

namespace {

// Everything that changes an entry or a folder's list of entries; opening and reading
// (what the checks themselves do) are left out.
constexpr std::uint32_t kChanges = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE |
                                   IN_DELETE_SELF | IN_MOVED_FROM | IN_MOVED_TO | IN_MOVE_SELF;

[[noreturn]] void watchFailure(const std::string& what) {
    std::fprintf(stderr, "fuzz harness: %s: %s\n", what.c_str(), std::strerror(errno));
    std::abort();
}

}  // namespace

ChangeWatch::ChangeWatch() : descriptor_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (descriptor_ < 0) {
        watchFailure("cannot start inotify");
    }
}

ChangeWatch::~ChangeWatch() {
    ::close(descriptor_);
}

void ChangeWatch::watchFolders(const std::string& root, const Tree& tree) {
    const auto watch = [this](const std::string& folder) {
        if (::inotify_add_watch(descriptor_, folder.c_str(), kChanges | IN_DONT_FOLLOW) < 0) {
            watchFailure("cannot watch " + folder);
        }
    };
    watch(root);
    for (const auto& [path, entry] : tree) {
        if (entry.kind == Entry::Kind::Directory) {
            watch(root + "/" + path);
        }
    }
}

bool ChangeWatch::changedSinceLastLook() {
    bool changed = false;
    alignas(inotify_event) char events[4096];
    for (;;) {
        const ssize_t got = ::read(descriptor_, events, sizeof events);
        if (got > 0) {
            changed = true;  // any event at all, IN_Q_OVERFLOW and IN_IGNORED included
            continue;
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0 && errno != EAGAIN) {
            watchFailure("cannot read inotify events");
        }
        return changed;
    }
}

}  // namespace fuzz
