// An interrupt the moment the pending file exists: removal on interrupt is armed before
// the file is made, so not even that instant leaves a temporary file behind. The instant is
// made exact by the test hook, which raises the signal right after the creation; the job
// runs in a forked child, which the signal ends.
#include <gtest/gtest.h>

#include <csignal>
#include <functional>

#include <sys/wait.h>
#include <unistd.h>

#include "accepting_events.h"
#include "jobs/file_job.h"
#include "keys/key_file.h"
#include "output_hooks.h"
#include "save_key_file.h"
#include "scratch.h"
#include "test_key.h"

namespace {

namespace fs = std::filesystem;
using test_support::Bytes;
using test_support::readFile;
using test_support::writeFile;

using test_support::kKey;

// Runs `work` in a child with the hook set; returns the signal that ended it (0 when it
// was not ended by a signal).
int signalEnding(const std::function<void()>& work) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::signal(SIGINT, SIG_DFL);
        const test_support::HookAt interrupt(test_support::OutputMoment::afterPendingCreated,
                                             [] { ::raise(SIGINT); });
        work();
        ::_exit(0);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child) {
        return -1;
    }
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

TEST(InterruptWindow, AnInterruptTheMomentThePendingFileExistsRemovesIt) {
    struct Case {
        const char* what;
        bool existing;                                               // the output exists already
        std::function<void(const fs::path&, const fs::path&)> work;  // input, output
    };
    const std::vector<Case> cases = {
        {"a job making a new output", false,
         [](const fs::path& in, const fs::path& out) {
             test_support::AcceptingEvents events;
             jobs::encryptFile(jobs::FileJob{in.string(), out.string(), kKey}, events);
         }},
        {"a job replacing a file", true,
         [](const fs::path& in, const fs::path& out) {
             test_support::AcceptingEvents events;
             jobs::encryptFile(jobs::FileJob{in.string(), out.string(), kKey}, events);
         }},
        {"a key file", false,
         [](const fs::path&, const fs::path& out) {
             test_support::saveKeyFileAt(out.string(), kKey);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::ScratchFolder folder;
        writeFile(folder / "in", test_support::patternBytes(3000, 3));
        if (c.existing) {
            writeFile(folder / "out", Bytes(7, 7));
        }
        EXPECT_EQ(signalEnding([&] { c.work(folder / "in", folder / "out"); }), SIGINT);
        EXPECT_TRUE(folder.temporaryFiles().empty());
        EXPECT_EQ(fs::exists(folder / "out"), c.existing);
        if (c.existing) {
            EXPECT_EQ(readFile(folder / "out"), Bytes(7, 7));
        }
    }
}

}  // namespace
