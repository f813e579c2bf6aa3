// The keys in the running program's memory stay out of reach: no core file when a job is
// ended by Ctrl-\, and no debugger attached by another process of the same user.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <iterator>

#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "child_process.h"
#include "other_user.h"
#include "scratch.h"
#include "wait_until.h"

namespace {

namespace fs = std::filesystem;
using test_support::writeFile;

std::string corePattern() {
    std::ifstream stream("/proc/sys/kernel/core_pattern");
    std::string pattern;
    std::getline(stream, pattern);
    return pattern;
}

// Names in `folder` that a core dump would have.
std::vector<std::string> coreFilesIn(const fs::path& folder) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name == "core" || name.starts_with("core.")) {
            found.push_back(name);
        }
    }
    return found;
}

TEST(ProgramMemoryPrivacy, CtrlBackslashDuringAJobWritesNoCoreFile) {
    // The kernel writes a core file named by core_pattern; "core" (or "core.%p" and the
    // like) puts it in the program's folder, where this test looks. A pipe or another
    // folder hands it elsewhere: the test below (the dumpable flag) covers those systems.
    const std::string pattern = corePattern();
    if (pattern.empty() || pattern[0] == '|' || pattern.find('/') != std::string::npos) {
        GTEST_SKIP() << "core_pattern '" << pattern << "' does not write into the folder";
    }
    rlimit own{};
    ASSERT_EQ(::getrlimit(RLIMIT_CORE, &own), 0);
    if (own.rlim_max != RLIM_INFINITY) {
        GTEST_SKIP() << "core files are limited for this test's processes";
    }
    test_support::ScratchFolder folder;
    {
        // Large enough that the job is still running when it is stopped, sparse so that it
        // costs no disk until written.
        std::FILE* big = std::fopen((folder / "big").c_str(), "wb");
        ASSERT_NE(big, nullptr);
        ASSERT_EQ(::ftruncate(::fileno(big), off_t{8} << 30), 0);
        std::fclose(big);
    }
    test_support::RunOptions options;
    options.input = "2\nbig\nout\ny\n4\n";
    options.limits.coreFiles = true;
    auto program = test_support::startProgram(folder.path(), {}, options);
    const bool writing = test_support::waitUntil([&] { return folder.pendingBytes() > 0; });
    ::kill(program.pid, SIGQUIT);
    const auto result = test_support::finishProgram(program);
    ASSERT_TRUE(writing) << "never saw the job writing";
    EXPECT_FALSE(result.exited);
    EXPECT_EQ(result.status, SIGQUIT);
    EXPECT_EQ(coreFilesIn(folder.path()), std::vector<std::string>{});
    EXPECT_TRUE(folder.temporaryFiles().empty());
}

// As the other user: starts the program (the dialogue, waiting for its first answer), then
// tries what a program of that user could do to it. One word per try, as the child's answer.
std::string triesOnTheRunningProgram() {
    // In /tmp, which every user may enter.
    test_support::RunOptions options;
    options.input = test_support::Input::held();
    options.output = test_support::Stream::held;
    auto program = test_support::startProgram("/tmp", {}, options);
    const pid_t pid = program.pid;
    // The banner has come: main has run.
    char banner[64];
    std::string answer = ::read(program.output, banner, sizeof banner) > 0 ? "started" : "silent";

    // A debugger of the same user (gdb -p, strace -p) attaches with ptrace.
    if (::ptrace(PTRACE_ATTACH, pid, nullptr, nullptr) == 0) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        ::ptrace(PTRACE_DETACH, pid, nullptr, nullptr);
        answer += " attached";
    } else {
        answer += errno == EPERM ? " refused" : " attach-error-" + std::to_string(errno);
    }
    // Its memory read through /proc, as a debugger may also do.
    const std::string memory = "/proc/" + std::to_string(pid) + "/mem";
    const int descriptor = ::open(memory.c_str(), O_RDONLY);
    answer += descriptor >= 0 ? " mem-open" : " mem-closed";
    if (descriptor >= 0) {
        ::close(descriptor);
    }
    // End of input: the dialogue ends.
    test_support::finishProgram(program);
    return answer;
}

TEST(ProgramMemoryPrivacy, AnotherProcessOfTheSameUserCannotAttachToTheProgram) {
    if (!test_support::canPlayOtherUser()) {
        GTEST_SKIP() << "playing another user needs root (as in CI)";
    }
    // Root could attach whatever the program does; the other user (who runs the program
    // and the debugger both) may attach only to a program that has not shut itself off.
    EXPECT_EQ(test_support::asOtherUser(triesOnTheRunningProgram), "started refused mem-closed");
}

}  // namespace
