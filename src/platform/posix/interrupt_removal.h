// Removal of a pending output on Ctrl-C, Ctrl-\, a termination request or a closed
// terminal, through the open folder and the entry's name, so that it works whatever the
// length of the folder's name.
#pragma once

#include <string>

namespace platform::posix {

// Installs the handlers (a signal the program was started to ignore stays ignored), then
// creates `entry` in `folder` with openat(flags, mode) while the signals are held, so that
// from the moment the file exists an interrupt removes it. Returns the descriptor, or -1
// with errno set (and nothing armed).
int createRemovedOnInterrupt(int folder, const std::string& entry, int flags, unsigned mode);

// Ends the protection: the handlers the program had before are back.
void endRemovalOnInterrupt();

}  // namespace platform::posix
