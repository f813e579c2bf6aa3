/*
 * Records the state of what lies under a folder, so that two snapshots can be compared. The walk
 * takes type, owner, mode and content from each entry it keeps, looking at symbolic links
 * themselves rather than at their targets. Entries named as pending outputs can be left out, along
 * with anything inside them.
 */
#include "folder_snapshot.h"

#include <fstream>
#include <iterator>

#include <sys/stat.h>

namespace test_support {

namespace fs = std::filesystem;

namespace {

bool isPendingOutput(const fs::path& path) {
    return path.filename().string().find(".ideacrypt-") != std::string::npos;
}

unsigned ownerOf(const fs::path& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 ? static_cast<unsigned>(status.st_uid) : 0;
}

// A link's content is its target path and a file's its raw bytes; other types give an empty text.
std::string contentOf(const fs::path& path, fs::file_type type) {
    if (type == fs::file_type::regular) {
        std::ifstream stream(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    }
    if (type == fs::file_type::symlink) {
        return fs::read_symlink(path).string();
    }
    return {};
}

}  // namespace

// Shows only the size of the content, so entries differing in bytes of equal length print alike.
// The base goes back to decimal before the size is written.
void PrintTo(const EntryState& entry, std::ostream* out) {
    *out << "{type " << static_cast<int>(entry.type) << ", owner " << entry.owner << ", mode 0"
         << std::oct << entry.mode << std::dec << ", " << entry.content.size() << " bytes}";
}

FolderSnapshot snapshotOf(const fs::path& folder, PendingOutputs pending) {
    FolderSnapshot taken;
    for (auto at = fs::recursive_directory_iterator(folder); at != fs::end(at); ++at) {
        const fs::path& path = at->path();
        if (pending == PendingOutputs::leftOut && isPendingOutput(path)) {
            // Skipping the entry alone would still let the iterator descend into it on the next
            // step.
            at.disable_recursion_pending();  // a job's private folder and what it holds
            continue;
        }
        const fs::file_status status = at->symlink_status();
        taken[fs::relative(path, folder).generic_string()] =
            EntryState{status.type(), ownerOf(path),
                       static_cast<unsigned>(status.permissions() & fs::perms::mask),
                       contentOf(path, status.type())};
    }
    return taken;
}

}  // namespace test_support
