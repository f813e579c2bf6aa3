// Keeping the keys in this process's memory out of other processes' reach: no core file
// that holds them, and no debugger attached by another program running as the same user.
#pragma once

namespace platform {

// For the whole process, from the start of main on: on Linux the process is made
// non-dumpable (no core file, no ptrace attach by processes of the same user, its /proc
// entries owned by root) and its core-file limit set to zero, so that even a later
// change of the dumpable flag (an exec) writes no core. Calling it again changes nothing.
void keepMemoryPrivate();

}  // namespace platform
