// How a step on a file fails: which step, in the system's terms, and the system's reason.
// This one value goes unchanged from the step that failed, through the jobs and the key
// files, to the front end that turns it into its line (one table each).
#pragma once

namespace platform {

enum class Step {
    // Finding, opening and reading a file to read (an input or a key file).
    missing,  // nothing at the name: no such entry, or a part of the path that is no folder
    find,     // the name leads to no file that may be read: a folder, a folder that may not
              // be entered, a loop of links, a name too long, or what a folder others may
              // write holds and is not trusted (another user's link, pipe or device, a
              // second name of a file)
    open,     // the file is there but could not be opened
    read,     // reading it failed, or it ended before the length it had when opened

    // Writing an output (an output file or a key file).
    place,      // the name leads nowhere an output can be (a missing folder, a directory,
                // a loop of links, a name too long)
    foreign,    // a link, pipe or device in a folder others may write: not followed,
                // not written
    create,     // no pending file could be made, the device would not open, or the file
                // found is one the user may not write
    write,      // writing the data
    flush,      // forcing the data to the disk
    carryOver,  // giving the new file the owner, group, mode, access list or attributes
                // of the one it replaces
    changed,    // the name no longer holds what was found: nothing was replaced
    replace,    // putting the file in place of the name, or flushing its folder

    // Either.
    memory,  // no memory for the buffers or the workers
};

// Whether `step` is one of reading a file (missing, find, open, read): a failure there is
// about the input or key file, any other about the output.
constexpr bool isReadingStep(Step step) {
    return step == Step::missing || step == Step::find || step == Step::open || step == Step::read;
}

struct Failure {
    Step step = Step::place;
    int error = 0;  // the system's error number (errno values on every system); 0 when the
                    // system gave none (an input that ended early)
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
