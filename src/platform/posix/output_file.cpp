// Output files on POSIX systems. After the directory is opened, every step goes through
// its descriptor or the new file's: a name that another user can change between two steps
// is never looked up twice.
#include "platform/output_file.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace platform {

DirectoryHandle::~DirectoryHandle() {
    if (value_ != -1) {
        ::close(static_cast<int>(value_));
    }
}

DirectoryHandle& DirectoryHandle::operator=(DirectoryHandle&& other) noexcept {
    if (this != &other) {
        if (value_ != -1) {
            ::close(static_cast<int>(value_));
        }
        value_ = other.value_;
        other.value_ = -1;
    }
    return *this;
}

namespace {

// The kernel's own limit on the links one lookup follows.
constexpr int kMaxLinks = 40;

int descriptorOf(const OutputPlace& place) {
    return static_cast<int>(place.directory.value());
}

std::string directoryPartOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string lastPartOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    // "dir/" names the directory itself.
    return last.empty() ? "." : last;
}

// A directory opened for reading can be flushed to the disk; one the user may only pass
// through (mode 0311) is still opened, only for lookups.
int openDirectory(const std::string& name) {
    const int fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0 || errno != EACCES) {
        return fd;
    }
    return ::open(name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// The rule of the kernel's fs.protected_symlinks, applied whether or not that is on: in a
// sticky folder that anyone may write (/tmp), a link is followed only when it belongs to
// the user or to the folder's owner. Anyone else's link there may lead anywhere they like.
bool isForeignLink(const struct stat& link, const struct stat& directory) {
    const bool shared = (directory.st_mode & S_ISVTX) != 0 && (directory.st_mode & S_IWOTH) != 0;
    return shared && link.st_uid != ::geteuid() && link.st_uid != directory.st_uid;
}

// In a sticky folder only the file's owner, the folder's owner and the superuser may
// replace a file.
bool stickyForbidsReplacing(const struct stat& file, const struct stat& directory) {
    const uid_t user = ::geteuid();
    return (directory.st_mode & S_ISVTX) != 0 && user != 0 && file.st_uid != user &&
           directory.st_uid != user;
}

std::string readLinkAt(int directory, const std::string& entry) {
    std::string contents(4096, '\0');
    const ssize_t length = ::readlinkat(directory, entry.c_str(), contents.data(), contents.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= contents.size()) {
        return {};
    }
    contents.resize(static_cast<std::size_t>(length));
    return contents;
}

FileIdentity identityOf(const struct stat& status) {
    return FileIdentity{static_cast<std::uint64_t>(status.st_dev),
                        static_cast<std::uint64_t>(status.st_ino)};
}

OutputPlace unreachable(int error) {
    OutputPlace place;
    place.kind = OutputKind::kUnreachable;
    place.error = error;
    return place;
}

// Fills in what the entry of `place` holds: `status` as lstat gave it (not a link).
void describeExisting(OutputPlace& place, const struct stat& status) {
    place.identity = identityOf(status);
    if (S_ISDIR(status.st_mode)) {
        place.kind = OutputKind::kDirectory;
        place.error = EISDIR;
        return;
    }
    if (!S_ISREG(status.st_mode)) {
        place.kind = OutputKind::kDevice;
        return;
    }
    place.kind = OutputKind::kFile;
    struct stat directory {};
    // As an open for writing would decide: the mode bits for the effective user, and
    // anything for the superuser.
    place.writable = ::faccessat(descriptorOf(place), place.entry.c_str(), W_OK, AT_EACCESS) == 0 &&
                     ::fstat(descriptorOf(place), &directory) == 0 &&
                     !stickyForbidsReplacing(status, directory);
}

}  // namespace

OutputPlace findOutputPlace(const std::string& name) {
    if (name.empty()) {
        return unreachable(ENOENT);
    }
    std::string path = name;
    for (int links = 0; links <= kMaxLinks; ++links) {
        OutputPlace place;
        place.directoryName = directoryPartOf(path);
        place.entry = lastPartOf(path);
        place.directory = DirectoryHandle(openDirectory(place.directoryName));
        if (!place.directory.isOpen()) {
            return unreachable(errno);
        }
        struct stat status {};
        if (::fstatat(descriptorOf(place), place.entry.c_str(), &status, AT_SYMLINK_NOFOLLOW) !=
            0) {
            if (errno != ENOENT) {
                return unreachable(errno);
            }
            place.kind = OutputKind::kNew;
            return place;
        }
        if (!S_ISLNK(status.st_mode)) {
            describeExisting(place, status);
            return place;
        }
        struct stat directory {};
        if (::fstat(descriptorOf(place), &directory) != 0) {
            return unreachable(errno);
        }
        if (isForeignLink(status, directory)) {
            OutputPlace foreign;
            foreign.kind = OutputKind::kForeignLink;
            foreign.error = EACCES;
            return foreign;
        }
        const std::string contents = readLinkAt(descriptorOf(place), place.entry);
        if (contents.empty()) {
            return unreachable(errno != 0 ? errno : ENAMETOOLONG);
        }
        // A relative link is relative to the directory that holds it.
        path = contents.front() == '/' ? contents : place.directoryName + "/" + contents;
    }
    return unreachable(ELOOP);
}

// --- Writing the pending output -----------------------------------------------------------

namespace {

// Six letters or digits that another process cannot guess ahead.
std::string randomLetters() {
    static constexpr std::string_view kAlphabet =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char bytes[6] = {};
    if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        // Unpredictable enough to avoid collisions; O_EXCL keeps the creation safe anyway.
        auto mixed = static_cast<std::uint64_t>(
            std::chrono::steady_clock::now().time_since_epoch().count() ^ ::getpid());
        for (auto& byte : bytes) {
            mixed = mixed * 6364136223846793005u + 1442695040888963407u;
            byte = static_cast<unsigned char>(mixed >> 56);
        }
    }
    std::string letters;
    for (const unsigned char byte : bytes) {
        letters += kAlphabet[byte % kAlphabet.size()];
    }
    return letters;
}

// The mode a newly created file gets from open(..., 0666): what the umask allows.
mode_t defaultFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

bool createPendingOutput(const OutputPlace& place, PendingOutput& pending) {
    if (place.kind != OutputKind::kNew && place.kind != OutputKind::kFile) {
        errno = EINVAL;
        return false;
    }
    // ".NAME.ideacrypt-XXXXXX.tmp": hidden, and a leftover (after kill -9 or a power cut)
    // says where it came from. The name part is shortened so that the whole stays within
    // the usual 255-byte limit of one file name.
    constexpr std::size_t kMaxNamePart = 200;
    std::string base = place.entry;
    if (base.size() > kMaxNamePart) {
        base.resize(kMaxNamePart);
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string entry = "." + base + ".ideacrypt-" + randomLetters() + ".tmp";
        const int fd = ::openat(descriptorOf(place), entry.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) {
                continue;
            }
            return false;
        }
        struct stat status {};
        std::FILE* stream = ::fstat(fd, &status) == 0 ? ::fdopen(fd, "wb") : nullptr;
        if (stream == nullptr) {
            const int error = errno;
            ::close(fd);
            ::unlinkat(descriptorOf(place), entry.c_str(), 0);
            errno = error;
            return false;
        }
        pending =
            PendingOutput{stream, entry, place.directoryName + "/" + entry, identityOf(status)};
        return true;
    }
    errno = EEXIST;
    return false;
}

std::FILE* openDeviceOutput(const OutputPlace& place) {
    if (place.kind != OutputKind::kDevice) {
        errno = EINVAL;
        return nullptr;
    }
    const int fd = ::openat(descriptorOf(place), place.entry.c_str(),
                            O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    struct stat status {};
    // A regular file put there meanwhile would be overwritten in place, without the
    // question and without the safety of the pending file.
    if (::fstat(fd, &status) != 0 || S_ISREG(status.st_mode) ||
        identityOf(status) != place.identity) {
        ::close(fd);
        errno = EEXIST;
        return nullptr;
    }
    std::FILE* stream = ::fdopen(fd, "wb");
    if (stream == nullptr) {
        ::close(fd);
    }
    return stream;
}

// --- Committing ------------------------------------------------------------------------------

namespace {

// The file being replaced, opened without following links, and checked to be the one
// that was found. Read access is not needed: without it the descriptor serves lookups only,
// and its attributes are read through /proc.
struct ReplacedFile {
    int fd = -1;
    bool pathOnly = false;
    struct stat status {};

    ~ReplacedFile() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

bool openReplaced(const OutputPlace& place, ReplacedFile& replaced) {
    const int flags = O_NOFOLLOW | O_CLOEXEC;
    replaced.fd = ::openat(descriptorOf(place), place.entry.c_str(),
                           O_RDONLY | O_NONBLOCK | O_NOCTTY | flags);
    if (replaced.fd < 0 && errno == EACCES) {
        replaced.fd = ::openat(descriptorOf(place), place.entry.c_str(), O_PATH | flags);
        replaced.pathOnly = true;
    }
    return replaced.fd >= 0 && ::fstat(replaced.fd, &replaced.status) == 0 &&
           S_ISREG(replaced.status.st_mode) && identityOf(replaced.status) == place.identity;
}

std::string procPathOf(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

ssize_t listAttributes(const ReplacedFile& file, char* names, std::size_t size) {
    return file.pathOnly ? ::listxattr(procPathOf(file.fd).c_str(), names, size)
                         : ::flistxattr(file.fd, names, size);
}

ssize_t getAttribute(const ReplacedFile& file, const char* name, void* value, std::size_t size) {
    return file.pathOnly ? ::getxattr(procPathOf(file.fd).c_str(), name, value, size)
                         : ::fgetxattr(file.fd, name, value, size);
}

// The names of the replaced file's extended attributes, each ending in a zero byte.
std::vector<char> attributeNames(const ReplacedFile& file) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        const ssize_t size = listAttributes(file, nullptr, 0);
        if (size <= 0) {
            return {};
        }
        std::vector<char> names(static_cast<std::size_t>(size));
        const ssize_t got = listAttributes(file, names.data(), names.size());
        if (got >= 0) {
            names.resize(static_cast<std::size_t>(got));
            return names;
        }
        if (errno != ERANGE) {
            return {};
        }
        // The list grew meanwhile: ask for its size again.
    }
    return {};
}

bool isUnsupported(int error) {
    return error == ENOTSUP || error == EOPNOTSUPP || error == EPERM || error == EACCES;
}

// The access control list travels as system.posix_acl_access and is copied last: setting
// it also sets the group bits of the mode to its mask. A copy the file system or our
// privileges refuse is skipped - except the access control list, whose loss would open
// the file to whoever the mask's bits, now group bits, admit.
constexpr std::string_view kAccessList = "system.posix_acl_access";

bool copyAttribute(const ReplacedFile& from, int to, const char* name) {
    // File capabilities were granted to the old content, as set-id bits were.
    if (std::string_view(name) == "security.capability") {
        return true;
    }
    std::vector<char> value(256);
    ssize_t size = getAttribute(from, name, value.data(), value.size());
    if (size < 0 && errno == ERANGE) {
        size = getAttribute(from, name, nullptr, 0);
        if (size >= 0) {
            value.resize(static_cast<std::size_t>(size));
            size = getAttribute(from, name, value.data(), value.size());
        }
    }
    if (size < 0) {
        return errno == ENODATA || isUnsupported(errno);
    }
    if (::fsetxattr(to, name, value.data(), static_cast<std::size_t>(size), 0) == 0) {
        return true;
    }
    return name != kAccessList && isUnsupported(errno);
}

bool copyAttributes(const ReplacedFile& from, int to) {
    const std::vector<char> names = attributeNames(from);
    bool accessList = false;
    for (std::size_t at = 0; at < names.size(); at += std::strlen(names.data() + at) + 1) {
        const char* name = names.data() + at;
        if (name == kAccessList) {
            accessList = true;
        } else if (!copyAttribute(from, to, name)) {
            return false;
        }
    }
    return !accessList || copyAttribute(from, to, kAccessList.data());
}

// The replaced file's owner where the system allows (the superuser replacing a user's
// file), else at least its group (a member of the group replacing a colleague's file).
// When even the group cannot be kept, the group bits go: they were meant for that group.
mode_t keepOwnership(int to, const struct stat& old) {
    struct stat current {};
    if (::fstat(to, &current) != 0) {
        return old.st_mode & 0707;
    }
    if (current.st_uid == old.st_uid && current.st_gid == old.st_gid) {
        return old.st_mode & 0777;
    }
    if (::fchown(to, old.st_uid, old.st_gid) == 0 ||
        ::fchown(to, static_cast<uid_t>(-1), old.st_gid) == 0) {
        return old.st_mode & 0777;
    }
    return old.st_mode & 0707;
}

// Owner, permission bits and attributes of the replaced file onto the pending one. Set-id
// bits are not carried over: the content is no longer what they were granted to.
CommitResult takeAccessOf(const OutputPlace& place, int to) {
    ReplacedFile replaced;
    if (!openReplaced(place, replaced)) {
        return errno == ENOENT || errno == ELOOP || replaced.fd >= 0 ? CommitResult::kTargetChanged
                                                                     : CommitResult::kFailed;
    }
    const mode_t mode = keepOwnership(to, replaced.status);
    if (::fchmod(to, mode) != 0 || !copyAttributes(replaced, to)) {
        return CommitResult::kFailed;
    }
    return CommitResult::kDone;
}

CommitResult setAccess(const OutputPlace& place, int fd, OutputAccess access) {
    if (access == OutputAccess::kOwnerOnly) {
        return ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 ? CommitResult::kDone : CommitResult::kFailed;
    }
    if (place.kind == OutputKind::kFile) {
        return takeAccessOf(place, fd);
    }
    return ::fchmod(fd, defaultFileMode()) == 0 ? CommitResult::kDone : CommitResult::kFailed;
}

// The pending name must still hold our file: in a folder others may write, it could have
// been moved away and something else put there.
bool stillOurs(const OutputPlace& place, const PendingOutput& pending) {
    struct stat status {};
    return ::fstatat(descriptorOf(place), pending.entry.c_str(), &status, AT_SYMLINK_NOFOLLOW) ==
               0 &&
           identityOf(status) == pending.identity;
}

// A new name: made without replacing anything that appeared there meanwhile.
CommitResult moveToNewName(const OutputPlace& place, const PendingOutput& pending) {
    const int directory = descriptorOf(place);
    if (::renameat2(directory, pending.entry.c_str(), directory, place.entry.c_str(),
                    RENAME_NOREPLACE) == 0) {
        return CommitResult::kDone;
    }
    if (errno == EEXIST) {
        return CommitResult::kTargetChanged;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return CommitResult::kFailed;
    }
    // A file system without that flag: a hard link also refuses an existing name.
    if (::linkat(directory, pending.entry.c_str(), directory, place.entry.c_str(), 0) != 0) {
        return errno == EEXIST ? CommitResult::kTargetChanged : CommitResult::kFailed;
    }
    ::unlinkat(directory, pending.entry.c_str(), 0);
    return CommitResult::kDone;
}

// An existing name: replaced only while it still holds the file that was found (and that
// the user agreed to replace).
CommitResult moveOverFound(const OutputPlace& place, const PendingOutput& pending) {
    const int directory = descriptorOf(place);
    struct stat status {};
    if (::fstatat(directory, place.entry.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
        identityOf(status) != place.identity) {
        return CommitResult::kTargetChanged;
    }
    return ::renameat(directory, pending.entry.c_str(), directory, place.entry.c_str()) == 0
               ? CommitResult::kDone
               : CommitResult::kFailed;
}

// The rename itself reaches the disk only with its directory. A directory opened only for
// lookups cannot be flushed, nor can it on some file systems; nothing more can be done then.
bool flushDirectory(const OutputPlace& place) {
    return ::fsync(descriptorOf(place)) == 0 || errno == EBADF || errno == EINVAL;
}

// Everything before the move: the data and the access rules on the disk, the pending name
// still ours. The stream is closed in any case.
CommitResult finishPending(PendingOutput& pending, const OutputPlace& place, OutputAccess access) {
    const int fd = ::fileno(pending.stream);
    CommitResult result =
        std::fflush(pending.stream) == 0 ? setAccess(place, fd, access) : CommitResult::kFailed;
    // Before the move: a power cut after it must find the data, not an empty file.
    if (result == CommitResult::kDone && ::fsync(fd) != 0) {
        result = CommitResult::kFailed;
    }
    if (result == CommitResult::kDone && !stillOurs(place, pending)) {
        errno = EEXIST;
        result = CommitResult::kFailed;
    }
    const int error = errno;
    const bool closed = std::fclose(pending.stream) == 0;
    pending.stream = nullptr;
    if (!closed && result == CommitResult::kDone) {
        return CommitResult::kFailed;
    }
    errno = error;
    return result;
}

}  // namespace

CommitResult commitPendingOutput(PendingOutput& pending, const OutputPlace& place,
                                 OutputAccess access) {
    CommitResult result = finishPending(pending, place, access);
    if (result == CommitResult::kDone) {
        result = place.kind == OutputKind::kFile ? moveOverFound(place, pending)
                                                 : moveToNewName(place, pending);
    }
    if (result != CommitResult::kDone) {
        const int error = errno;
        discardPendingOutput(pending, place);
        errno = error;
        return result;
    }
    pending.entry.clear();
    return flushDirectory(place) ? CommitResult::kDone : CommitResult::kFailed;
}

void discardPendingOutput(PendingOutput& pending, const OutputPlace& place) {
    if (pending.stream != nullptr) {
        std::fclose(pending.stream);
        pending.stream = nullptr;
    }
    // Only our own file: something else put at its name stays.
    if (!pending.entry.empty() && stillOurs(place, pending)) {
        ::unlinkat(descriptorOf(place), pending.entry.c_str(), 0);
    }
    pending.entry.clear();
}

}  // namespace platform
