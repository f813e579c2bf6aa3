// Process privacy on POSIX systems.
#include "platform/process_privacy.h"

#include <sys/resource.h>

#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace platform {

void keepMemoryPrivate() {
    // A core file would hold the key and its round keys: Ctrl-\ during a job, or an abort,
    // would leave them in a file anyone who may read the folder can open. Both limits go
    // to zero, so that nothing in the process can raise the limit back.
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
#ifdef __linux__
    // Not dumpable: besides writing no core, the kernel then lets no process of the same
    // user attach with ptrace or read /proc/PID/mem, which would reach the key as well.
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#endif
}

}  // namespace platform
