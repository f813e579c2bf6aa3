// The whole program, run as a child with scripted input: failures that really happen (a
// file-size limit, a termination signal) leave every existing file as it was.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "child_process.h"
#include "scratch.h"
#include "terminal/messages.h"
#include "wait_until.h"

namespace {

namespace fs = std::filesystem;
using test_support::Bytes;
using test_support::readFile;
using test_support::writeFile;

// What the child shows, in the UTF-8 of its locale.
const std::string kDone = test_support::shownByChild(terminal::msg::kDone);
const std::string kOutputNotWritten = test_support::shownByChild(terminal::msg::kOutputNotWritten);

TEST(Program, AWriteFailurePartWayLeavesTheTargetAsItWas) {
    test_support::ScratchFolder folder;
    const Bytes old = test_support::patternBytes(5000, 1);
    writeFile(folder / "in", test_support::patternBytes((3u << 20) + 5, 2));
    writeFile(folder / "out", old);
    // Files of this child may not grow past 512 KiB: the first chunk's write fails, and
    // raises SIGXFSZ, which must not end the program.
    test_support::RunOptions options;
    options.limits.fileSize = 512 * 1024;
    for (const std::string& session : {std::string("2\nin\nout\ny\ny\n4\n"),  // replacing
                                       std::string("3\nin\nnew\ny\n4\n")}) {  // creating
        SCOPED_TRACE(session);
        options.input = session;
        const auto result = test_support::runProgram(folder.path(), {}, options);
        ASSERT_TRUE(result.exited && result.status == 0);
        const std::string output = session[0] == '2' ? "out" : "new";
        EXPECT_NE(result.output.find(kOutputNotWritten + output + "\n"), std::string::npos);
        EXPECT_EQ(result.output.find(kDone), std::string::npos);
        EXPECT_EQ(readFile(folder / "out"), old);
        EXPECT_FALSE(fs::exists(folder / "new"));
        EXPECT_TRUE(folder.temporaryFiles().empty());
    }
}

TEST(Program, TerminationDuringAJobRemovesTheTemporaryFileAndKeepsTheTarget) {
    test_support::ScratchFolder folder;
    const Bytes old = test_support::patternBytes(5000, 1);
    writeFile(folder / "out", old);
    {
        // Large enough that the job is still running when it is stopped, sparse so that it
        // costs no disk until written.
        std::FILE* big = std::fopen((folder / "big").c_str(), "wb");
        ASSERT_NE(big, nullptr);
        ASSERT_EQ(::ftruncate(::fileno(big), off_t{8} << 30), 0);
        std::fclose(big);
    }
    for (const int signal : {SIGTERM, SIGINT, SIGQUIT}) {
        SCOPED_TRACE(signal);
        auto program =
            test_support::startProgram(folder.path(), {}, {.input = "2\nbig\nout\ny\ny\n4\n"});
        // Wait until the temporary file holds data, then stop the program.
        const bool writing = test_support::waitUntil([&] { return folder.pendingBytes() > 0; });
        ::kill(program.pid, signal);
        const auto result = test_support::finishProgram(program);
        ASSERT_TRUE(writing) << "never saw the job writing";
        EXPECT_FALSE(result.exited);
        EXPECT_EQ(result.status, signal);
        EXPECT_TRUE(folder.temporaryFiles().empty());
        EXPECT_EQ(readFile(folder / "out"), old);
    }
}

// A folder some 4,000 bytes deep below `top`, made one part at a time (each step stays
// within the system's limit on one path); returns its name relative to `top` and its
// descriptor, through which the test looks into it.
struct DeepFolder {
    std::string relativeName;
    int descriptor = -1;
    ~DeepFolder() {
        if (descriptor >= 0) {
            ::close(descriptor);
        }
    }
};

void makeDeepFolder(const fs::path& top, DeepFolder& deep) {
    deep.descriptor = ::open(top.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(deep.descriptor, 0);
    const std::string part(250, 'd');
    for (int depth = 0; depth < 16; ++depth) {
        ASSERT_EQ(::mkdirat(deep.descriptor, part.c_str(), 0700), 0);
        const int inner = ::openat(deep.descriptor, part.c_str(), O_RDONLY | O_DIRECTORY);
        ASSERT_GE(inner, 0);
        ::close(deep.descriptor);
        deep.descriptor = inner;
        deep.relativeName += (depth == 0 ? "" : "/") + part;
    }
}

// Entries of the folder open as `descriptor` that look like a job's temporary file, with
// their sizes (for a pending output's private folder, the size of what it holds);
// `everything`: every regular file of the folder (inside such a private folder).
std::vector<std::pair<std::string, off_t>> temporaryFilesAt(int descriptor,
                                                            bool everything = false) {
    std::vector<std::pair<std::string, off_t>> found;
    const int copy = ::dup(descriptor);
    DIR* folder = ::fdopendir(copy);
    if (folder == nullptr) {
        return found;
    }
    ::rewinddir(folder);
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        struct stat status {};
        if (name.find(".ideacrypt-") != std::string::npos &&
            ::fstatat(descriptor, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
            off_t size = S_ISDIR(status.st_mode) ? 0 : status.st_size;
            const int inner = S_ISDIR(status.st_mode)
                                  ? ::openat(descriptor, name.c_str(), O_RDONLY | O_DIRECTORY)
                                  : -1;
            if (inner >= 0) {
                for (const auto& [innerName, innerSize] : temporaryFilesAt(inner, true)) {
                    size += innerSize;
                }
                ::close(inner);
            }
            found.emplace_back(name, size);
        } else if (everything &&
                   ::fstatat(descriptor, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                   S_ISREG(status.st_mode)) {
            found.emplace_back(name, status.st_size);
        }
    }
    ::closedir(folder);
    return found;
}

TEST(Program, AnInterruptRemovesTheTemporaryFileWhateverTheLengthOfItsName) {
    // The folder's name and the temporary file's together pass the 4,096 bytes one path
    // may have, while the output's own name (relative) stays within them.
    test_support::ScratchFolder folder;
    DeepFolder deep;
    ASSERT_NO_FATAL_FAILURE(makeDeepFolder(folder.path(), deep));
    const std::string output = deep.relativeName + "/" + std::string(60, 'o');
    ASSERT_LT(output.size(), 4096u);
    {
        std::FILE* big = std::fopen((folder / "big").c_str(), "wb");
        ASSERT_NE(big, nullptr);
        ASSERT_EQ(::ftruncate(::fileno(big), off_t{8} << 30), 0);
        std::fclose(big);
    }
    auto program =
        test_support::startProgram(folder.path(), {}, {.input = "2\nbig\n" + output + "\ny\n4\n"});
    const bool writing = test_support::waitUntil([&] {
        bool holdsData = false;
        for (const auto& [name, size] : temporaryFilesAt(deep.descriptor)) {
            holdsData = holdsData || size > 0;
        }
        return holdsData;
    });
    ::kill(program.pid, SIGINT);
    const auto result = test_support::finishProgram(program);
    ASSERT_TRUE(writing) << "never saw the job writing";
    EXPECT_FALSE(result.exited);
    EXPECT_EQ(result.status, SIGINT);
    EXPECT_TRUE(temporaryFilesAt(deep.descriptor).empty());
    // Too deep for the scratch folder's own removal, which goes by whole names.
    EXPECT_EQ(
        std::system(
            ("rm -rf '" + folder.path().string() + "/" + std::string(250, 'd') + "'").c_str()),
        0);
}

// Reads the program's output until `text` has come.
bool readUntil(int output, const std::string& text) {
    std::string seen;
    char buffer[4096];
    while (seen.find(text) == std::string::npos) {
        const ssize_t got = ::read(output, buffer, sizeof buffer);
        if (got <= 0) {
            return false;
        }
        seen.append(buffer, static_cast<std::size_t>(got));
    }
    return true;
}

TEST(Program, AClosedPipeOnStandardOutputDoesNotEndTheJob) {
    // The reader of the program's output goes away while the session waits at the last
    // question; the job's listing then meets a closed pipe in the middle of the job.
    test_support::ScratchFolder folder;
    const Bytes plain = test_support::patternBytes((3u << 20) + 5, 3);
    writeFile(folder / "in", plain);
    // Writing to the program after it has gone does not end this test either: the test
    // programs' main has such a write fail (test_main.cpp).
    test_support::RunOptions options;
    options.input = test_support::Input::held();
    options.output = test_support::Stream::held;
    auto program = test_support::startProgram(folder.path(), {}, options);
    ASSERT_GE(program.pid, 0);
    const std::string typed = "2\nin\nout\n";
    ASSERT_EQ(::write(program.input, typed.data(), typed.size()),
              static_cast<ssize_t>(typed.size()));
    const bool asked = readUntil(program.output, "Продолжить? y/n: ");
    ::close(program.output);
    program.output = -1;
    const std::string rest = "y\n4\n";
    const bool typedRest =
        ::write(program.input, rest.data(), rest.size()) == static_cast<ssize_t>(rest.size());
    const auto result = test_support::finishProgram(program);
    ASSERT_TRUE(asked);
    EXPECT_TRUE(typedRest);
    EXPECT_TRUE(result.exited) << "ended by signal " << result.status;
    EXPECT_EQ(result.status, 0);
    const idea::Key initialKey{};
    EXPECT_EQ(readFile(folder / "out"),
              test_support::transformByBlocks(plain, idea::encryptionTable(initialKey)));
    EXPECT_TRUE(folder.temporaryFiles().empty());
}

// --- Several workers --------------------------------------------------------------------

TEST(Program, AWriteFailureInOneWorkerDiscardsTheWholeOutput) {
    test_support::ScratchFolder folder;
    const Bytes old = test_support::patternBytes(5000, 1);
    writeFile(folder / "in", test_support::patternBytes((6u << 20) + 5, 2));
    // The limit lies inside the third chunk: the chunks before it are written, the ones
    // from it on fail, whichever worker has them.
    test_support::RunOptions options;
    options.input = "2\nin\nout\ny\ny\n4\n";
    options.limits.fileSize = (2u << 20) + 4096;
    for (const unsigned workers : {1u, 2u, 4u}) {
        SCOPED_TRACE(testing::Message() << workers << " workers");
        options.workers = workers;
        writeFile(folder / "out", old);
        const auto result = test_support::runProgram(folder.path(), {}, options);
        ASSERT_TRUE(result.exited && result.status == 0);
        EXPECT_NE(result.output.find(kOutputNotWritten + "out\n"), std::string::npos);
        EXPECT_EQ(result.output.find(kDone), std::string::npos);
        EXPECT_EQ(readFile(folder / "out"), old);
        EXPECT_TRUE(folder.temporaryFiles().empty());
    }
}

TEST(Program, MemoryStaysAFewMebibytesPerWorkerWhateverTheFileSize) {
    // 64 MiB in, 64 MiB out: a program that held the file, or a buffer per chunk, would
    // pass the bound. The input is sparse, so it costs no disk. AddressSanitizer's shadow
    // memory and allocator add some 20 MiB whatever the file, hence its own bound, still
    // below the size of the file.
#if defined(__SANITIZE_ADDRESS__)
    constexpr long kBoundKiB = 48 * 1024;
#else
    constexpr long kBoundKiB = 16 * 1024;
#endif
    test_support::ScratchFolder folder;
    {
        std::FILE* big = std::fopen((folder / "big").c_str(), "wb");
        ASSERT_NE(big, nullptr);
        ASSERT_EQ(::ftruncate(::fileno(big), off_t{64} << 20), 0);
        std::fclose(big);
    }
    for (const unsigned workers : {1u, 2u, 4u}) {
        SCOPED_TRACE(testing::Message() << workers << " workers");
        test_support::RunOptions options;
        options.input = "2\nbig\nbig.enc\ny\ny\n4\n";
        options.workers = workers;
        options.measurePeakMemory = true;
        const auto result = test_support::runProgram(folder.path(), {}, options);
        ASSERT_TRUE(result.exited && result.status == 0);
        ASSERT_NE(result.output.find(kDone), std::string::npos);
        EXPECT_EQ(fs::file_size(folder / "big.enc"), std::uintmax_t{64} << 20);
        EXPECT_LT(result.peakKiB, kBoundKiB);
        std::printf("%u workers: peak resident set %ld KiB\n", workers, result.peakKiB);
    }
}

}  // namespace
