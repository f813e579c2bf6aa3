// How writing an output can fail: the step that failed and the system's error number,
// handed back as a value by every step of an output's life (see output_file.h).
#pragma once

namespace platform {

enum class OutputStep {
    find,       // the name leads nowhere an output can be (a missing folder, a directory,
                // a loop of links, a name too long)
    foreign,    // another user's link, pipe or device in a folder others may write
    open,       // no pending file could be made, the device would not open, or the file
                // found is one the user may not write
    write,      // writing the data
    flush,      // forcing the data to the disk
    carryOver,  // giving the new file the owner, group, mode, access list or attributes
                // of the one it replaces
    changed,    // the name no longer holds what was found: nothing was replaced
    replace,    // putting the file in place of the name, or flushing its folder
};

struct Failure {
    OutputStep step = OutputStep::find;
    int error = 0;  // the system's error number (errno values on every system)
    bool operator==(const Failure&) const = default;
};

// A step's outcome: done, or the failure. (C++20 has no std::expected.)
class [[nodiscard]] Status {
  public:
    Status() = default;
    Status(Failure failure) : failed_(true), failure_(failure) {}  // NOLINT: implicit on purpose

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const Failure& failure() const { return failure_; }

  private:
    bool failed_ = false;
    Failure failure_{};
};

}  // namespace platform
