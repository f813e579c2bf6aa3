// Names walked one part at a time, with the rules of the kernel's fs.protected_* settings
// applied by the program whether or not they are on, and to every link of the walk.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>

namespace platform::posix {

// A descriptor, closed when this goes.
class Descriptor {
  public:
    Descriptor() = default;
    explicit Descriptor(int value) : value_(value) {}
    ~Descriptor();
    Descriptor(Descriptor&& other) noexcept : value_(other.release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return value_; }
    int release() {
        const int value = value_;
        value_ = -1;
        return value;
    }

  private:
    int value_ = -1;
};

// A folder that users other than its owner may write: world- or group-writable.
bool othersMayWrite(const struct stat& folder);

// Owned by the user (the effective one) or by the owner of the folder that holds it.
bool ownedByUserOrFolderOwner(const struct stat& file, const struct stat& folder);

// The end of a walk: the folder that holds the last part (opened for lookups only), the
// last part's name there, and what it holds.
struct WalkedName {
    int error = 0;         // the system's error number when the walk failed
    bool foreign = false;  // it failed at another user's link (error is EACCES)
    Descriptor folder;
    struct stat folderStatus {};
    std::string entry;
    std::optional<struct stat> status;  // nothing there (yet)
};

// Walks `name` from the root or the working folder, following every symbolic link on the
// way, including one at the last part, except a link in a folder others may write that
// belongs neither to the user, nor to the folder's owner, nor to the superuser: that walk
// ends as foreign. A name ending in "/" names a folder.
WalkedName walkName(const std::string& name);

// The descriptor a name of the program's own descriptors stands for: /dev/stdin,
// /dev/stdout, /dev/stderr, /dev/fd/N and /proc/self/fd/N. Their links lead to what the
// shell connected, which may have no name (a pipe); nothing for any other name.
std::optional<int> descriptorNamed(const std::string& name);

}  // namespace platform::posix
