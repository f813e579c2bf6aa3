// Signals the program was started to ignore stay ignored while a job writes its pending
// file: under `nohup` a closed terminal's SIGHUP, in a background job the terminal's SIGINT
// and SIGQUIT. The job completes. The same signal not ignored ends the job, and the
// pending file goes with it - which shows the signal came while the pending file existed.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "child_process.h"
#include "cipher/idea.h"
#include "scratch.h"
#include "test_key.h"
#include "wait_until.h"

namespace {

namespace fs = std::filesystem;
using test_support::Bytes;
using test_support::readFile;
using test_support::writeFile;

using test_support::kKey;
// The first chunk (1 MiB) and a little more: the job reads the first chunk, makes its
// pending file, and waits for the rest.
const Bytes kPlain = test_support::patternBytes((1u << 20) + 4000, 33);
constexpr std::size_t kFirstPart = (1u << 20) + 500;

bool writeAll(int pipe, const std::uint8_t* bytes, std::size_t size) {
    std::size_t written = 0;
    while (written < size) {
        const ssize_t now = ::write(pipe, bytes + written, size - written);
        if (now <= 0) {
            return false;
        }
        written += static_cast<std::size_t>(now);
    }
    return true;
}

TEST(IgnoredSignals, StayIgnoredWhileTheJobWrites) {
    struct Case {
        int signal;
        bool ignored;  // from the program's start
    };
    for (const Case& c : {Case{SIGHUP, true}, Case{SIGINT, true}, Case{SIGQUIT, true},
                          Case{SIGHUP, false}, Case{SIGINT, false}, Case{SIGQUIT, false}}) {
        SCOPED_TRACE(std::string(::strsignal(c.signal)) + (c.ignored ? ", ignored" : ""));
        test_support::ScratchFolder folder;
        writeFile(folder / "k.key", Bytes(kKey.begin(), kKey.end()));
        int ends[2];
        ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        test_support::RunOptions options;
        options.input = test_support::Input::descriptor(ends[0]);
        if (c.ignored) {
            options.ignoredSignals = {c.signal};
        }
        test_support::StartedProgram program = test_support::startProgram(
            folder.path(), {"encrypt", "-k", "k.key", "-", "out"}, options);
        ::close(ends[0]);
        const bool firstPartFed = writeAll(ends[1], kPlain.data(), kFirstPart);
        const bool pending = firstPartFed && test_support::waitUntil(
                                                 [&] { return !folder.temporaryFiles().empty(); });
        if (pending) {
            ::kill(program.pid, c.signal);
        }
        // Written whatever happened, so that the program is never left waiting; a program
        // that has ended makes this fail, which is then as expected.
        writeAll(ends[1], kPlain.data() + kFirstPart, kPlain.size() - kFirstPart);
        ::close(ends[1]);
        const test_support::RunResult result = test_support::finishProgram(program);
        ASSERT_TRUE(pending) << "no pending file appeared: " << result.errors;

        if (c.ignored) {
            EXPECT_TRUE(result.exited);
            EXPECT_EQ(result.status, 0) << result.errors;
            EXPECT_EQ(readFile(folder / "out"),
                      test_support::transformByBlocks(kPlain, idea::encryptionTable(kKey)));
        } else {
            EXPECT_FALSE(result.exited);
            EXPECT_EQ(result.status, c.signal);
            EXPECT_FALSE(fs::exists(folder / "out"));
        }
        EXPECT_TRUE(folder.temporaryFiles().empty());
    }
}

}  // namespace
