// What a folder holds, entry by entry (POSIX), for a test that compares it before and after
// what it runs (every file of every user as it was) or with what it expects there.
#pragma once

#include <filesystem>
#include <map>
#include <ostream>
#include <string>

namespace test_support {

// One entry: its kind, owner and permission bits, and what it holds (a regular file's
// bytes, a link's target; nothing for the rest).
struct EntryState {
    std::filesystem::file_type type = std::filesystem::file_type::not_found;
    unsigned owner = 0;  // the owner's user id
    unsigned mode = 0;   // the permission bits, 07777 at the most
    std::string content;
    bool operator==(const EntryState&) const = default;
};

// Shows the entry in a failed expectation: a file's bytes by their count, not as text.
void PrintTo(const EntryState& entry, std::ostream* out);

// Every entry under a folder (below it too), by its path relative to the folder.
using FolderSnapshot = std::map<std::string, EntryState>;

// Pending outputs (".ideacrypt-" names, with their private folders' contents) listed like
// any entry, or left out, for a test that looks for them apart.
enum class PendingOutputs { listed, leftOut };

FolderSnapshot snapshotOf(const std::filesystem::path& folder,
                          PendingOutputs pending = PendingOutputs::listed);

}  // namespace test_support
