// Jobs whose large allocations fail: the chunk buffer, each worker's buffer. Every one of
// them, failing in turn, gives a failed job that says so, leaves the target as it was and
// no temporary file. This program replaces the allocator to make them fail on purpose.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <new>
#include <sstream>
#include <utility>
#include <vector>

#include "accepting_events.h"
#include "cli/command_line.h"
#include "console/job_dialogue.h"
#include "jobs/file_job.h"
#include "scratch.h"
#include "terminal/messages.h"
#include "test_key.h"

// GCC sees the replacement's malloc and free meet in the inlined code and takes them for
// a mismatch with the standard operator new; here they are the allocator.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace {

// Allocations at least this large are the job's buffers; smaller ones always succeed.
constexpr std::size_t kLargeAllocation = 64 * 1024;

// How many more large allocations succeed before each one fails; negative: all succeed.
std::atomic<long> largeAllocationsLeft{-1};

}  // namespace

void* operator new(std::size_t size) {
    if (size >= kLargeAllocation) {
        long left = largeAllocationsLeft.load();
        while (left > 0 && !largeAllocationsLeft.compare_exchange_weak(left, left - 1)) {
        }
        if (left == 0) {
            throw std::bad_alloc();
        }
    }
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept {
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}

namespace {

namespace fs = std::filesystem;
using test_support::Bytes;
using test_support::readFile;
using test_support::writeFile;

using test_support::kKey;

// Large allocations succeed `count` more times while it lives, then fail.
class FailingAfter {
  public:
    explicit FailingAfter(long count) { largeAllocationsLeft = count; }
    ~FailingAfter() { largeAllocationsLeft = -1; }
    FailingAfter(const FailingAfter&) = delete;
    FailingAfter& operator=(const FailingAfter&) = delete;
};

struct Scene {
    test_support::ScratchFolder folder;
    // More than one chunk, so that the workers take part.
    Bytes plain = test_support::patternBytes((3u << 20) + 5, 3);
    Bytes old = test_support::patternBytes(40, 4);

    explicit Scene(bool outputExists) {
        writeFile(folder / "in", plain);
        if (outputExists) {
            writeFile(folder / "out", old);
        }
    }
};

TEST(AllocationFailure, EachLargeAllocationOfAJobFailingInTurnFailsTheJobCleanly) {
    for (const unsigned workers : {1u, 4u}) {
        for (const bool outputExists : {false, true}) {
            SCOPED_TRACE("workers " + std::to_string(workers) +
                         (outputExists ? ", replacing" : ""));
            long failures = 0;
            for (long succeeding = 0;; ++succeeding) {
                SCOPED_TRACE("large allocations before the failure: " + std::to_string(succeeding));
                Scene scene(outputExists);
                test_support::AcceptingEvents events;
                jobs::JobResult result;
                {
                    const FailingAfter failing(succeeding);
                    jobs::FileJob job{(scene.folder / "in").string(),
                                      (scene.folder / "out").string(), kKey};
                    job.settings.workers = workers;
                    result = jobs::encryptFile(job, events);
                }
                EXPECT_TRUE(scene.folder.temporaryFiles().empty());
                if (result.outcome == jobs::Outcome::done) {
                    EXPECT_EQ(
                        readFile(scene.folder / "out"),
                        test_support::transformByBlocks(scene.plain, idea::encryptionTable(kKey)));
                    break;
                }
                ASSERT_EQ(result.outcome, jobs::Outcome::failed);
                EXPECT_EQ(result.failure, (platform::Failure{platform::Step::memory, ENOMEM}));
                EXPECT_EQ(fs::exists(scene.folder / "out"), outputExists);
                if (outputExists) {
                    EXPECT_EQ(readFile(scene.folder / "out"), scene.old);
                }
                ++failures;
                ASSERT_LT(failures, 20) << "the job never got its memory";
            }
            // The chunk buffer, then one buffer per worker.
            EXPECT_EQ(failures, 1 + static_cast<long>(workers));
        }
    }
}

TEST(AllocationFailure, TheDialogueAndTheCommandLineSayTheJobHadNoMemory) {
    Scene scene(true);
    writeFile(scene.folder / "k.key", Bytes(kKey.begin(), kKey.end()));
    const std::string in = (scene.folder / "in").string();
    const std::string out = (scene.folder / "out").string();
    {
        std::istringstream typed;
        std::ostringstream shown;
        terminal::Console console{typed, shown};
        const FailingAfter failing(0);
        console::runJobWithReport(console, jobs::FileJob{in, out, kKey}, jobs::Direction::encrypt);
        const std::string said = shown.str();
        const std::string line =
            terminal::toConsole(std::string(terminal::msg::kJobOutOfMemory) + out + "\n");
        ASSERT_GE(said.size(), line.size());
        EXPECT_EQ(said.substr(said.size() - line.size()), line);
        EXPECT_EQ(said.find(terminal::toConsole(terminal::msg::kDone)), std::string::npos);
    }
    // The command line in each of its languages (the system's reason is the C library's
    // English: this process never sets LC_MESSAGES).
    const std::vector<std::pair<terminal::Language, std::string>> lines = {
        {terminal::Language::english,
         "ideacrypt: Not enough memory for the job: " + out + " (Cannot allocate memory)\n"},
        {terminal::Language::russian,
         "ideacrypt: Не хватило памяти для задания: " + out + " (Cannot allocate memory)\n"},
    };
    for (const auto& [language, line] : lines) {
        SCOPED_TRACE(line);
        std::ostringstream output;
        std::ostringstream errors;
        const std::vector<std::string> words{
            "encrypt", "-f", "-k", (scene.folder / "k.key").string(), in, out};
        int status = 0;
        {
            const FailingAfter failing(1);  // the chunk buffer is made, the workers' are not
            status = cli::runCommandLine(words, language, output, errors);
        }
        EXPECT_EQ(status, cli::kFailed);
        EXPECT_EQ(errors.str(), line);
        EXPECT_EQ(output.str(), "");
    }
    EXPECT_EQ(readFile(scene.folder / "out"), scene.old);
    EXPECT_TRUE(scene.folder.temporaryFiles().empty());
}

}  // namespace
