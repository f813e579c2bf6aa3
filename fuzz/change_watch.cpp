/*
 * Turns inotify events into the set of relative paths that changed. One non-blocking descriptor
 * serves all watched folders, and a map from watch descriptor to relative path gives each event's
 * name its place in the tree. Folders have to be watched before their changes can be seen, so a
 * caller that finds new folders passes them on before the next look. Each look drains the queue,
 * and gives up on naming paths when an event cannot be placed.
 */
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

// Prints errno, so call it straight after the failed system call.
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

void ChangeWatch::watch(const std::string& root, const std::string& relative) {
    const std::string folder = relative.empty() ? root : root + "/" + relative;
    // Adding a folder that is already watched returns its existing descriptor, so repeated calls
    // only refresh the map entry. IN_DONT_FOLLOW keeps a symbolic link from leading the watch to
    // its target.
    const int watch = ::inotify_add_watch(descriptor_, folder.c_str(), kChanges | IN_DONT_FOLLOW);
    if (watch < 0) {
        watchFailure("cannot watch " + folder);
    }
    folders_[watch] = relative;
}

void ChangeWatch::watchFolders(const std::string& root, const Tree& tree) {
    watch(root, "");
    for (const auto& [path, entry] : tree) {
        if (entry.kind == Entry::Kind::directory) {
            watch(root, path);
        }
    }
}

void ChangeWatch::watchNewFolders(const std::string& root, const Tree& tree,
                                  const std::set<std::string>& changed) {
    for (const auto& path : changed) {
        const auto entry = tree.find(path);
        if (entry == tree.end() || entry->second.kind != Entry::Kind::directory) {
            continue;  // what is not a folder holds none
        }
        watch(root, path);
        // "dir/x" sorts after "dir-x", so what lies under the folder starts at "dir/".
        const std::string below = path + "/";
        // A folder created inside a new one before that one was watched raised no event here, so
        // the tree has to supply it.
        for (auto it = tree.lower_bound(below); it != tree.end() && it->first.starts_with(below);
             ++it) {
            if (it->second.kind == Entry::Kind::directory) {
                watch(root, it->first);
            }
        }
    }
}

std::optional<std::set<std::string>> ChangeWatch::changesSinceLastLook() {
    std::set<std::string> changed;
    bool overflowed = false;
    // Aligned because events are read through a struct pointer, and large enough for many events
    // with the longest file name.
    alignas(inotify_event) char events[8192];
    for (;;) {
        const ssize_t got = ::read(descriptor_, events, sizeof events);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0 && errno != EAGAIN) {
            watchFailure("cannot read inotify events");
        }
        // EAGAIN ends up here: the queue is empty.
        if (got <= 0) {
            break;
        }
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            // Steps on before any `continue` below; `len` includes the name's null padding, so an
            // event with len 16 takes 32 bytes.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            const auto folder = folders_.find(event->wd);
            // An overflow event carries descriptor -1, which belongs to no folder. Reading
            // continues, so the next look starts from an empty queue.
            if ((event->mask & IN_Q_OVERFLOW) != 0 || folder == folders_.end()) {
                overflowed = true;
                continue;
            }
            if ((event->mask & IN_IGNORED) != 0) {
                folders_.erase(folder);  // the folder is gone; its parent's event says so
                continue;
            }
            const std::string name = event->len > 0 ? std::string(event->name) : std::string();
            const std::string& base = folder->second;
            if (name.empty() && base.empty()) {
                overflowed = true;  // the root itself: read it all
                continue;
            }
            // Base "dir" with name "c" gives "dir/c", an empty base gives "c", and no name gives
            // "dir" itself. The set merges repeats.
            changed.insert(name.empty() ? base : base.empty() ? name : base + "/" + name);
        }
    }
    if (overflowed) {
        return std::nullopt;
    }
    return changed;
}

}  // namespace fuzz
