// What a killed job left at an output's name: its private folder ".NAME.ideacrypt-XXXXXX.tmp"
// with the partial output in it (see private_folder.h), which nothing else would ever
// remove. A running job holds a lock on its private folder from before it writes into it;
// a folder of the user's own at the same name that no one holds locked and that holds a
// pending file and nothing else is a leftover, and goes. Only where no one else may rename:
// there a neighbour could give one of the user's own folders a leftover's name.
#include <string>
#include <vector>

#include "platform/output_steps.h"
#include "platform/posix/output_internals.h"
#include "platform/posix/path_walk.h"
#include "platform/posix/private_folder.h"

namespace platform {

std::vector<std::string> removeLeftovers(const OutputPlace& place) {
    std::vector<std::string> removed;
    if (place.refusal || (place.kind != OutputKind::newFile && place.kind != OutputKind::file) ||
        place.othersMayRename) {
        return removed;
    }
    const int folder = posix::folderOf(place);
    for (const std::string& name : posix::namesIn(folder)) {
        if (posix::PrivateFolder::isNameFor(name, place.entry) &&
            posix::PrivateFolder::removeIfLeftover(folder, name, place.entry)) {
            removed.push_back(name);
        }
    }
    return removed;
}

}  // namespace platform
