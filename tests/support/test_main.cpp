// The main of every test program (ideacrypt_add_test_program links it in place of
// GoogleTest's own). The tests run jobs and save key files without the program's main, so
// the process is first set up as that main sets it up.
#include <gtest/gtest.h>

#include "platform/refused_writes.h"

int main(int argc, char** argv) {
    // A write the system refuses (a pipe whose reader went away, a file-size limit) fails
    // as a value instead of ending the test program, as it fails in the program; children
    // forked by a test inherit it. A test that starts the program or a command as a child
    // has it start with the signals at their defaults (child_process.h).
    platform::reportFailedWritesInsteadOfDying();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
