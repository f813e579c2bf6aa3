// keepMemoryPrivate on Linux: the process is no longer dumpable and may write no core
// file, whatever its limits were. Checked in a child, since it changes the whole process.
#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/process_privacy.h"

namespace {

// Runs in a child that first allows core files as far as it may: 0 when the call left it
// non-dumpable with both core limits at zero, else the number of the first check that failed.
int exitStatusOfPrivateChild() {
    const pid_t child = ::fork();
    if (child == 0) {
        rlimit limit{};
        ::getrlimit(RLIMIT_CORE, &limit);
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_CORE, &limit);
        if (::prctl(PR_GET_DUMPABLE) != 1) {
            ::_exit(10);  // already private before the call: the test would prove nothing
        }
        platform::keepMemoryPrivate();
        if (::prctl(PR_GET_DUMPABLE) != 0) {
            ::_exit(1);
        }
        if (::getrlimit(RLIMIT_CORE, &limit) != 0 || limit.rlim_cur != 0 || limit.rlim_max != 0) {
            ::_exit(2);
        }
        // A second call changes nothing and does not fail.
        platform::keepMemoryPrivate();
        ::_exit(::prctl(PR_GET_DUMPABLE) == 0 ? 0 : 3);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

TEST(KeepMemoryPrivate, TheProcessIsNotDumpableAndMayWriteNoCoreFile) {
    EXPECT_EQ(exitStatusOfPrivateChild(), 0);
}

}  // namespace
