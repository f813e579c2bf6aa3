// The scratch folder the dialogue target runs in: a "box" folder holding a sentinel file
// and the working folder "work" with the fixture files that the seed sessions name.
// Everything here is plain POSIX on a small tree, so a snapshot or a reset costs a few
// dozen system calls on tmpfs.
#pragma once

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace fuzz {

struct Entry {
    enum class Kind { File, Directory, Link, Other };
    Kind kind = Kind::Other;
    mode_t permissions = 0;
    std::string data;  // a file's bytes or a link's target

    bool operator==(const Entry&) const = default;
};

// Every entry under a root, by path relative to it ("work/a.txt").
using Tree = std::map<std::string, Entry>;

Tree readTree(const std::string& root);

// The paths whose entries differ between two trees (added, removed or changed).
std::vector<std::string> changedPaths(const Tree& before, const Tree& after);

// The fixture: what the box holds before every session.
const Tree& fixture();

// Makes the tree under `root` equal to `want`, touching only what differs.
void restoreTree(const std::string& root, const Tree& want);

// The box-relative path of the file that writing `name` (relative to the box's "work"
// folder) reaches, following symbolic links at the end of the path; nullopt when the
// name leads out of the box or through too many links.
std::optional<std::string> resolveInBox(const std::string& root, const std::string& name);

// The whole content of a regular file (links followed), or nullopt.
std::optional<std::string> readRegularFile(const std::string& path);

}  // namespace fuzz
