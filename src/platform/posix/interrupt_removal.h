// Removal of a pending output on Ctrl-C, Ctrl-\, a termination request or a closed
// terminal. The pending file lives in a private folder beside the output's name (see
// pending_output.cpp); the handler removes the file through the private folder's
// descriptor, then the folder through the open target folder and its one-part name,
// so that it works whatever the length of the folders' names.
#pragma once

#include <sys/stat.h>

#include <string>

namespace platform::posix {

// While one lives, the interrupts wait (in the calling thread) and the handlers are
// installed (a signal the program was started to ignore stays ignored). What is made on
// disk in that time is armed for removal before an interrupt can come.
class HeldInterrupts {
  public:
    HeldInterrupts();
    ~HeldInterrupts();
    HeldInterrupts(const HeldInterrupts&) = delete;
    HeldInterrupts& operator=(const HeldInterrupts&) = delete;

  private:
    sigset_t previousMask_;
};

// The private folder `entry` of `folder`, open as `privateFolder`, with `identity` as
// fstat gave it: an interrupt removes it while that name still holds that very folder
// (another user with write access to `folder` may have moved it away and put something of
// theirs there). False when `entry` is too long to keep (it never is: it is made by us).
bool removeFolderOnInterrupt(int folder, const std::string& entry, int privateFolder,
                             const struct stat& identity);

// The pending file `entry` in the private folder: removed first. An empty `entry` ends its
// removal (it has been moved out). False when too long to keep.
bool removeFileOnInterrupt(const std::string& entry);

// Ends the protection: nothing is removed any more, and the handlers the program had
// before are back.
void endRemovalOnInterrupt();

}  // namespace platform::posix
