// Removal of a pending output on Ctrl-C, Ctrl-\, a termination request or a closed
// terminal. The pending file lives in a private folder beside the output's name (see
// private_folder.h), which arms and disarms its removal at each step of its life; the
// handler removes the file through the private folder's descriptor, then the folder
// through the open target folder and its one-part name, so that it works whatever the
// length of the folders' names. One private folder at a time is armed.
#pragma once

#include <signal.h>
#include <sys/stat.h>

#include <string>

namespace platform::posix {

// While one lives, the interrupts wait (in the calling thread): what is made on disk in that
// time is armed for removal before an interrupt can come.
class HeldInterrupts {
  public:
    HeldInterrupts();
    ~HeldInterrupts();
    HeldInterrupts(const HeldInterrupts&) = delete;
    HeldInterrupts& operator=(const HeldInterrupts&) = delete;

  private:
    sigset_t previousMask_;
};

// Arms the removal of the private folder `entry` of `folder`, open as `privateFolder`, with
// `identity` as fstat gave it: from now on an interrupt removes it while that name still
// holds that very folder (another user with write access to `folder` may have moved it
// away and put something of theirs there), then ends the program as the signal would. The
// handlers are installed here; a signal the program was started to ignore stays ignored.
// The descriptors must stay open until disarmRemoval. False, with nothing armed, when
// `entry` is too long to keep (it never is: it is made by us).
bool armFolderRemoval(int folder, const std::string& entry, int privateFolder,
                      const struct stat& identity);

// Arms the removal of the pending file `entry` in the armed private folder, which an
// interrupt removes first. False, with nothing more armed, when `entry` is too long to keep.
bool armFileRemoval(const std::string& entry);

// The pending file has left the private folder: an interrupt removes the folder alone.
void disarmFileRemoval();

// Nothing is removed any more, and the handlers the program had before are back. Called
// before the descriptors armed close: the handler must not use them after.
void disarmRemoval();

}  // namespace platform::posix
