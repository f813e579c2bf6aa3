// Process privacy on Windows.
#include "platform/process_privacy.h"

namespace platform {

void keepMemoryPrivate() {
    // Nothing is done here. Windows writes no core file of its own accord (a crash dump
    // needs Windows Error Reporting's local dumps, which the user sets up), and a process
    // cannot keep other processes of its own user from reading its memory: only another
    // account keeps them out.
}

}  // namespace platform
