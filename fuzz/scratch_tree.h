// The scratch folder the dialogue target runs in: a "box" folder holding a sentinel file
// and the working folder "work" with the fixture files that the seed sessions name.
// Everything here is plain POSIX on a small tree, so a snapshot or a reset costs a few
// dozen system calls on tmpfs.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace fuzz {

// The file jobs of the targets move data in chunks of this many bytes instead of 1 MiB (their
// jobs::JobSettings), so that the fixture's small files cross chunk boundaries and each
// job stays cheap.
inline constexpr std::size_t kJobChunkBytes = 48;

// What a snapshot keeps of one entry: enough to see any change without reading the file.
// A write, a truncation, a chmod or a replacement changes the change time or the inode,
// and no program can set the change time back. A folder's own times and size are left
// out: they change with its entries, which are compared one by one.
struct Entry {
    enum class Kind { file, directory, link, other };
    Kind kind = Kind::other;
    mode_t permissions = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modified = 0;  // nanoseconds
    std::int64_t changed = 0;   // nanoseconds
    std::string linkTarget;

    bool operator==(const Entry&) const = default;
};

// Every entry under a root, by path relative to it ("work/a.txt").
using Tree = std::map<std::string, Entry>;

Tree readTree(const std::string& root);

// Reads again, into `tree`, the entries at `paths` (relative to `root`) and everything under
// them: entries that are gone leave the tree, new ones join it.
void refreshPaths(const std::string& root, Tree& tree, const std::set<std::string>& paths);

// The paths whose entries differ between two trees (added, removed or changed).
std::vector<std::string> changedPaths(const Tree& before, const Tree& after);

// The fixture: what the box holds before every session, with the files' bytes.
struct FixtureEntry {
    Entry::Kind kind = Entry::Kind::other;
    mode_t permissions = 0;
    std::string data;  // a file's bytes or a link's target
};
using Fixture = std::map<std::string, FixtureEntry>;
const Fixture& fixture();

// Puts the fixture back under `root`, touching only what differs between `now` (the tree
// as it is) and `clean` (the tree right after the last restore; empty the first time).
// Returns the new clean tree.
Tree restoreFixture(const std::string& root, const Tree& now, const Tree& clean);

// The names in a folder, "." and ".." left out.
std::vector<std::string> namesIn(const std::string& folder);

// Removes `path` and everything under it.
void removeAll(const std::string& path);

// The box-relative path of the file that writing `name` (relative to the box's "work"
// folder) reaches, following symbolic links at the end of the path; nullopt when the
// name leads out of the box or through too many links.
std::optional<std::string> resolveInBox(const std::string& root, const std::string& name);

// The whole content of a regular file (links followed), or nullopt.
std::optional<std::string> readRegularFile(const std::string& path);

}  // namespace fuzz
