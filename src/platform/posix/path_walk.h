// Names walked one part at a time, each step judged by one trust rule (judge, in
// path_walk.cpp) whether or not the kernel's fs.protected_* settings are on.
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

// What the end of a walk is for: reading (an input, a key file) or writing (an output).
enum class WalkPurpose { read, write };

// The end of a walk: the folder that holds the last part (opened for lookups only), the
// last part's name there, and what it holds.
struct WalkedName {
    int error = 0;         // the system's error number when the walk failed
    bool refused = false;  // the trust rule refused a link on the way (error is EACCES)
    bool trusted = true;   // what the name holds passes the trust rule for the purpose
    Descriptor folder;
    struct stat folderStatus {};
    std::string entry;
    std::optional<struct stat> status;  // nothing there (yet)
};

// Walks `name` from the root or the working folder, following the symbolic links on the
// way, including one at the last part, as far as the trust rule lets it: once the walk has
// entered a folder that users other than its owner may write, only links of the user's
// own or the superuser's are followed, and what the name holds is trusted only when it is
// the user's or the superuser's (or, read, a regular file of anyone's). A name ending in
// "/" names a folder.
WalkedName walkName(const std::string& name, WalkPurpose purpose);

// The descriptor a name of the program's own descriptors stands for: /dev/stdin,
// /dev/stdout, /dev/stderr, /dev/fd/N and /proc/self/fd/N. Their links lead to what the
// shell connected, which may have no name (a pipe); nothing for any other name.
std::optional<int> descriptorNamed(const std::string& name);

}  // namespace platform::posix
