// Tells what in the scratch folder changed since the last look, without reading the folder:
// inotify reports every write, truncation, change of permissions or times, creation, removal
// and rename in a watched folder, with the entry's name, and the dialogue target watches
// every folder of its scratch tree. A session in which nothing happened (most of them) so
// costs one read of the inotify descriptor instead of a snapshot of the whole tree, and one
// with a job a fresh look at the few entries the events name; a queue that overflowed sends
// the caller to the full snapshot.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>

#include "scratch_tree.h"

namespace fuzz {

class ChangeWatch {
  public:
    ChangeWatch();
    ~ChangeWatch();
    ChangeWatch(const ChangeWatch&) = delete;
    ChangeWatch& operator=(const ChangeWatch&) = delete;

    // Watches `root` and every folder of `tree` (paths relative to `root`); folders
    // watched before stay watched, and a removed folder drops out by itself.
    void watchFolders(const std::string& root, const Tree& tree);

    // The same for the folders of `tree` at or under `changed` only: a folder made since the
    // last look is such a path (its parent's events named it) or lies under one, and every
    // other folder is watched already. A system call per new folder instead of per folder.
    void watchNewFolders(const std::string& root, const Tree& tree,
                         const std::set<std::string>& changed);

    // The paths (relative to the root) whose entries changed since the last call, read from
    // the events; nullopt when the events cannot tell (the queue overflowed), so that the
    // caller reads the whole tree.
    std::optional<std::set<std::string>> changesSinceLastLook();

    // Whether anything changed since the last call.
    bool changedSinceLastLook() {
        const auto changes = changesSinceLastLook();
        return !changes || !changes->empty();
    }

  private:
    void watch(const std::string& root, const std::string& relative);

    int descriptor_ = -1;
    std::map<int, std::string> folders_;  // watch descriptor: the folder's relative path
};

}  // namespace fuzz
