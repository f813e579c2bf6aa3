/*
 * Keeps a small folder tree on disk in a known state: it takes snapshots of the entries' metadata,
 * compares them, and puts back what differs from a built-in fixture. restoreFixture works from the
 * caller's snapshots, removes and recreates entries, then has refreshPaths read the touched paths
 * again, so that its result can serve as the clean tree of the next round. resolveInBox follows
 * links by itself, one at a time, to tell which path a name reaches. System calls that the harness
 * can't do without end the process through harnessFailure.
 */
#include "scratch_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

namespace fuzz {

namespace {

// The reason printed comes from errno, so this belongs straight after the system call that failed,
// before another call can overwrite it.
[[noreturn]] void harnessFailure(const std::string& what) {
    std::fprintf(stderr, "fuzz harness: %s: %s\n", what.c_str(), std::strerror(errno));
    std::abort();
}

std::string readAll(int fd) {
    std::string bytes;
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        // A signal that arrives before any byte was read is not the end of the file, so the read
        // is tried again.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return bytes;
        }
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
}

}  // namespace

std::vector<std::string> namesIn(const std::string& folder) {
    DIR* directory = ::opendir(folder.c_str());
    if (directory == nullptr) {
        harnessFailure("cannot list " + folder);
    }
    // The names are copied because d_name belongs to the directory stream. The list is complete
    // before the caller acts on it, so removeEntry can delete entries while it walks the names.
    std::vector<std::string> names;
    while (const dirent* item = ::readdir(directory)) {
        if (std::strcmp(item->d_name, ".") != 0 && std::strcmp(item->d_name, "..") != 0) {
            names.emplace_back(item->d_name);
        }
    }
    ::closedir(directory);
    return names;
}

namespace {

std::int64_t nanoseconds(const timespec& time) {
    // Widening to 64 bits comes before the multiplication, and the result has room for about 292
    // years either side of 1970. 2 s and 5 ns give 2000000005.
    return std::int64_t{time.tv_sec} * 1000000000 + time.tv_nsec;
}

// The entries of the folder open as `folder`, through getdents64 into a buffer on the stack:
// opendir would allocate (and the sanitizer fill) a 32 KiB buffer on every snapshot.
std::vector<std::string> entriesOf(int folder) {
    std::vector<std::string> names;
    alignas(8) char buffer[2048];
    for (;;) {
        // Each call goes on where the last one stopped, as the position belongs to the descriptor.
        // A folder larger than the buffer therefore takes several rounds, and 0 marks its end.
        const long got = ::syscall(SYS_getdents64, folder, buffer, sizeof buffer);
        if (got < 0) {
            harnessFailure("cannot list a folder of the scratch tree");
        }
        if (got == 0) {
            return names;
        }
        for (long at = 0; at < got;) {
            // struct linux_dirent64: inode, offset, record length, type, then the name.
            unsigned short length = 0;
            // Inode and offset take 8 bytes each, which puts the record length at 16, the type at
            // 18 and the name at 19. The length also covers the padding after the name, so adding
            // it to the position reaches the next record.
            std::memcpy(&length, buffer + at + 16, sizeof length);
            const char* name = buffer + at + 19;
            if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) {
                names.emplace_back(name);
            }
            at += length;
        }
    }
}

// Reads the entry `name` of the folder open as `parent` (relative path `relative`) into
// the tree, and everything under it. Relative to descriptors: no path is looked up twice.
void readInto(int parent, const std::string& name, const std::string& relative, Tree& tree) {
    struct stat status {};
    if (::fstatat(parent, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        return;  // removed while we looked; the caller sees it as missing
    }
    Entry entry;
    // The mask drops the file type, which goes into the kind, but keeps the set-user-ID,
    // set-group-ID and sticky bits beside the usual nine.
    entry.permissions = status.st_mode & 07777;
    entry.inode = status.st_ino;
    if (S_ISDIR(status.st_mode)) {
        entry.kind = Entry::Kind::directory;
    } else {
        entry.kind = S_ISREG(status.st_mode)   ? Entry::Kind::file
                     : S_ISLNK(status.st_mode) ? Entry::Kind::link
                                               : Entry::Kind::other;
        entry.size = static_cast<std::uint64_t>(status.st_size);
        entry.modified = nanoseconds(status.st_mtim);
        entry.changed = nanoseconds(status.st_ctim);
    }
    if (entry.kind == Entry::Kind::link) {
        char target[4096];
        const ssize_t length = ::readlinkat(parent, name.c_str(), target, sizeof target);
        if (length < 0) {
            harnessFailure("cannot read link " + relative);
        }
        // readlinkat writes no closing zero byte, so the returned length alone says where the
        // target ends.
        entry.linkTarget.assign(target, static_cast<std::size_t>(length));
    }
    // Noted before the entry is moved into the tree, since the object is not to be read after
    // that.
    const bool folder = entry.kind == Entry::Kind::directory;
    tree[relative] = std::move(entry);
    if (!folder) {
        return;
    }
    // O_NOFOLLOW makes the open fail if a link has taken the folder's place since fstatat, so the
    // walk can't leave the tree through it.
    const int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        harnessFailure("cannot enter " + relative);
    }
    // The descriptor stays open until all children are read, one for each level of depth. Keys
    // grow with the descent: "work/dir" leads to "work/dir/c.txt".
    for (const auto& child : entriesOf(fd)) {
        readInto(fd, child, relative + "/" + child, tree);
    }
    ::close(fd);
}

// Works depth first, because rmdir takes only an empty folder. lstat looks at a link itself, so a
// link to a folder is unlinked and its target stays. A path that is already gone is no error,
// which restoreFixture relies on.
void removeEntry(const std::string& full) {
    struct stat status {};
    if (::lstat(full.c_str(), &status) != 0) {
        return;
    }
    // The owner gets full access first: a folder left without read, write or search permission
    // could not be listed or emptied by an ordinary user.
    if (S_ISDIR(status.st_mode)) {
        ::chmod(full.c_str(), 0700);
        for (const auto& name : namesIn(full)) {
            removeEntry(full + "/" + name);
        }
        if (::rmdir(full.c_str()) != 0) {
            harnessFailure("cannot remove " + full);
        }
    } else if (::unlink(full.c_str()) != 0) {
        harnessFailure("cannot remove " + full);
    }
}

// The path must be free and its parent must exist: mkdir, symlink and O_EXCL all refuse a name
// that is taken, even by a dangling link. Permissions are set again after creation because the
// umask may have cleared bits of the mode given to mkdir or open.
void createEntry(const std::string& full, const FixtureEntry& entry) {
    switch (entry.kind) {
        case Entry::Kind::directory:
            if (::mkdir(full.c_str(), entry.permissions) != 0) {
                harnessFailure("cannot make " + full);
            }
            ::chmod(full.c_str(), entry.permissions);
            break;
        case Entry::Kind::link:
            if (::symlink(entry.data.c_str(), full.c_str()) != 0) {
                harnessFailure("cannot link " + full);
            }
            break;
        case Entry::Kind::file: {
            const int fd =
                ::open(full.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, entry.permissions);
            // A short write counts as a failure too. An empty file passes, since writing 0 bytes
            // returns 0.
            if (fd < 0 || ::write(fd, entry.data.data(), entry.data.size()) !=
                              static_cast<ssize_t>(entry.data.size())) {
                harnessFailure("cannot write " + full);
            }
            ::fchmod(fd, entry.permissions);
            ::close(fd);
            break;
        }
        case Entry::Kind::other:
            harnessFailure("the fixture holds only files, folders and links: " + full);
    }
}

FixtureEntry file(std::string bytes) {
    return FixtureEntry{Entry::Kind::file, 0644, std::move(bytes)};
}

FixtureEntry directory() {
    return FixtureEntry{Entry::Kind::directory, 0755, {}};
}

FixtureEntry link(std::string target) {
    // The zero permissions are a filler: createEntry passes no mode to symlink.
    return FixtureEntry{Entry::Kind::link, 0, std::move(target)};
}

Fixture makeFixture() {
    std::string binary(16, '\0');
    for (std::size_t i = 0; i < binary.size(); ++i) {
        binary[i] = static_cast<char>(i * 17);  // 0x00, 0x11, ... 0xff: a zero word first
    }
    // 1003 bytes are 20 chunks of 48 and 43 bytes more, so the last chunk is a partial one. The
    // generator's start value must not be 0, as xorshift would then yield nothing but zeros.
    std::string big(1003, '\0');
    std::uint32_t state =
        2463534242u;  // xorshift: fixed bytes, no pattern a cipher bug could hide in
    for (auto& byte : big) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<char>(state >> 24);
    }
    // The map sorts by path, so "work" comes before "work/dir" and that before "work/dir/c.txt".
    // restoreFixture needs this order to create folders ahead of their contents.
    return Fixture{
        {"sentinel", file("outside the working folder: never to be written\n")},
        {"work", directory()},
        {"work/a.txt", file("hello, world\n")},
        {"work/b.bin", file(binary)},
        {"work/big.bin", file(big)},
        // Exactly two of the targets' chunks (kJobChunkBytes): the last read finds nothing.
        {"work/chunks.bin", file(big.substr(0, 96))},
        {"work/empty", file("")},
        {"work/key16", file("sixteen-byte-key")},
        {"work/key20", file("twenty-byte-key-file")},
        {"work/short.key", file("abc")},
        {"work/dir", directory()},
        {"work/dir/c.txt", file("in a dir\n")},
        {"work/link", link("a.txt")},
        {"work/dangling", link("made-by-link")},
    };
}

std::vector<std::string> split(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t at = 0;
    // The bound includes path.size(), so an empty path or a trailing slash yields a last empty
    // part; "a//b" gives "a", "" and "b". normalise drops the empty ones.
    while (at <= path.size()) {
        const std::size_t slash = std::min(path.find('/', at), path.size());
        parts.push_back(path.substr(at, slash - at));
        at = slash + 1;
    }
    return parts;
}

// Lexical normal form of a box-relative path; nullopt when ".." climbs out of the box.
std::optional<std::string> normalise(const std::string& path) {
    std::vector<std::string> kept;
    for (const auto& part : split(path)) {
        if (part.empty() || part == ".") {
            continue;
        }
        // "work/../sentinel" becomes "sentinel", while in "work/../../x" the second ".." finds
        // nothing left to take back.
        if (part == "..") {
            if (kept.empty()) {
                return std::nullopt;
            }
            kept.pop_back();
            continue;
        }
        kept.push_back(part);
    }
    std::string joined;
    for (const auto& part : kept) {
        joined += (joined.empty() ? "" : "/") + part;
    }
    return joined;
}

// Whether `path` lies inside one of the folders at `folders` (and so went with it).
bool isUnderAny(const std::string& path, const std::set<std::string>& folders) {
    // The slash check keeps siblings apart: "work/dir2" starts with "work/dir" but is not inside
    // it.
    return std::any_of(folders.begin(), folders.end(), [&path](const std::string& folder) {
        return path.size() > folder.size() && path.starts_with(folder) &&
               path[folder.size()] == '/';
    });
}

}  // namespace

Tree readTree(const std::string& root) {
    Tree tree;
    const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        harnessFailure("cannot open " + root);
    }
    for (const auto& name : entriesOf(fd)) {
        readInto(fd, name, name, tree);
    }
    ::close(fd);
    return tree;
}

void refreshPaths(const std::string& root, Tree& tree, const std::set<std::string>& paths) {
    for (const auto& path : paths) {
        // The entry and everything under it go, then whatever is there now comes back.
        tree.erase(path);
        // The search starts at the path with its slash, because a sibling such as "work/dir-x"
        // sorts between "work/dir" and "work/dir/". From there on, everything below the folder
        // lies in one unbroken run.
        const std::string below = path + "/";
        for (auto it = tree.lower_bound(below); it != tree.end() && it->first.starts_with(below);) {
            it = tree.erase(it);
        }
        const std::size_t slash = path.rfind('/');
        const std::string parent = slash == std::string::npos ? "" : path.substr(0, slash);
        const int fd = ::open((root + "/" + parent).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            continue;  // the folder went too; its own path is in the set
        }
        // For a path without a slash, npos + 1 wraps to 0, so the whole path is the name and the
        // parent opened above is the root.
        readInto(fd, path.substr(slash + 1), path, tree);
        ::close(fd);
    }
}

// Removed and changed paths come first, then the added ones, each group in path order. No path
// appears twice, as the second loop takes only those missing from the first tree.
std::vector<std::string> changedPaths(const Tree& before, const Tree& after) {
    std::vector<std::string> changed;
    for (const auto& [path, entry] : before) {
        const auto now = after.find(path);
        if (now == after.end() || !(now->second == entry)) {
            changed.push_back(path);
        }
    }
    for (const auto& [path, entry] : after) {
        if (!before.contains(path)) {
            changed.push_back(path);
        }
    }
    return changed;
}

const Fixture& fixture() {
    static const Fixture tree = makeFixture();
    return tree;
}

Tree restoreFixture(const std::string& root, const Tree& now, const Tree& clean) {
    // Collects what either pass below removes or creates, so that only these paths have to be read
    // again.
    std::set<std::string> touchedPaths;
    // Children sort after their folder, so walking backwards removes them first.
    for (auto it = now.rbegin(); it != now.rend(); ++it) {
        const auto wasClean = clean.find(it->first);
        if (!fixture().contains(it->first) || wasClean == clean.end() ||
            !(wasClean->second == it->second)) {
            removeEntry(root + "/" + it->first);
            touchedPaths.insert(it->first);
        }
    }
    // An entry can equal its clean state in the snapshot and still be gone by now. If only the
    // mode of "work/dir" changed, the first pass removed the folder with its unchanged "c.txt";
    // the lstat below notices, and the file is created again after its folder.
    for (const auto& [path, entry] : fixture()) {
        const auto have = now.find(path);
        const auto wasClean = clean.find(path);
        struct stat status {};
        const bool removedWithFolder =
            isUnderAny(path, touchedPaths) && ::lstat((root + "/" + path).c_str(), &status) != 0;
        if (have == now.end() || wasClean == clean.end() || !(wasClean->second == have->second) ||
            removedWithFolder) {
            removeEntry(root + "/" + path);  // already removed in most cases
            createEntry(root + "/" + path, entry);
            touchedPaths.insert(path);
        }
    }
    if (now.empty()) {
        return readTree(root);  // the first restore: nothing known yet
    }
    // Recreated entries have new inodes and change times, so their old records would show up as
    // changes in the next comparison. Untouched entries keep the records they have.
    Tree restored = now;
    refreshPaths(root, restored, touchedPaths);
    return restored;
}

void removeAll(const std::string& path) {
    removeEntry(path);
}

std::optional<std::string> resolveInBox(const std::string& root, const std::string& name) {
    std::optional<std::string> path =
        normalise(name.starts_with("/") ? std::string("..") + name : "work/" + name);
    // The bound ends cycles, such as a link that names itself.
    for (int links = 0; path && links < 40; ++links) {
        struct stat status {};
        // A missing entry is an answer too, since writing to that name would create it there.
        if (::lstat((root + "/" + *path).c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            return path;
        }
        char target[4096];
        const ssize_t length = ::readlink((root + "/" + *path).c_str(), target, sizeof target);
        if (length <= 0) {
            return std::nullopt;
        }
        const std::string to(target, static_cast<std::size_t>(length));
        if (to.starts_with("/")) {
            return std::nullopt;
        }
        const std::size_t slash = path->rfind('/');
        // A target counts from the folder that holds the link: "work/dangling" leads to
        // "work/made-by-link". For a link at the top of the box, normalise drops the empty part
        // before the slash.
        path = normalise((slash == std::string::npos ? std::string() : path->substr(0, slash)) +
                         "/" + to);
    }
    return std::nullopt;
}

std::optional<std::string> readRegularFile(const std::string& path) {
    // Without O_NONBLOCK a pipe would hold the open until a writer came; it is let go
    // below, as anything else that is not a regular file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat status {};
    // Asking the descriptor rather than the path makes sure that the file checked is the very one
    // read.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    std::string bytes = readAll(fd);
    ::close(fd);
    return bytes;
}

}  // namespace fuzz
