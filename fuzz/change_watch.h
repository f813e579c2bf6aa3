// Tells whether anything in the scratch folder changed since the last look, without
// reading the folder: inotify reports every write, truncation, change of permissions or
// times, creation, removal and rename in a watched folder, and the dialogue target watches
// every folder of its scratch tree. A session in which nothing happened (most of them) so
// costs one read of the inotify descriptor instead of a snapshot of the whole tree; any
// event, or a queue that overflowed, sends the caller to the full snapshot.
#pragma once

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

    // Whether any event arrived since the last call; reads them all.
    bool changedSinceLastLook();

  private:
    int descriptor_ = -1;
};

}  // namespace fuzz
