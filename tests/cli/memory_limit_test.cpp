// The whole program under a limit on its address space (ulimit -v), from the least it
// needs to start up to enough for the job: whatever the limit, a job ends done or as a
// failed job with its line, the target as it was and no temporary file; never by a
// signal or an uncaught exception.
#include <gtest/gtest.h>

#include <algorithm>

#include "child_process.h"
#include "cipher/idea.h"
#include "scratch.h"
#include "test_key.h"

namespace {

namespace fs = std::filesystem;
using test_support::Bytes;
using test_support::readFile;
using test_support::RunOptions;
using test_support::runProgram;
using test_support::writeFile;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

using test_support::kKey;

constexpr unsigned long long kMiB = 1ull << 20;

// Said before anything else when the text converter itself found no memory to start.
const std::string kNoConversionNotice =
    "ideacrypt: iconv has no WINDOWS-1251; the Russian texts show \"?\" for each letter\n";

// The least address space, to within 64 KiB, in which the program starts and ends well.
unsigned long long leastToStart(const fs::path& folder) {
    const auto starts = [&](unsigned long long limit) {
        RunOptions options;
        options.limits.addressSpace = limit;
        const auto run = runProgram(folder, {"--version"}, options);
        return run.exited && run.status == 0;
    };
    unsigned long long low = 1 * kMiB;  // too little for the libraries alone
    unsigned long long high = 512 * kMiB;
    EXPECT_FALSE(starts(low));
    EXPECT_TRUE(starts(high));
    while (high - low > 64 * 1024) {
        const unsigned long long middle = low + (high - low) / 2;
        (starts(middle) ? high : low) = middle;
    }
    return high;
}

TEST(MemoryLimit, AJobWithoutMemoryFailsWithItsLineAndLeavesTheTargetAsItWas) {
    if (kAddressSanitizer) {
        GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit allows";
    }
    test_support::ScratchFolder folder;
    writeFile(folder / "k.key", Bytes(kKey.begin(), kKey.end()));
    // More than one chunk, so that the workers take part.
    const Bytes plain = test_support::patternBytes(3 * kMiB + 5, 8);
    const Bytes expected = test_support::transformByBlocks(plain, idea::encryptionTable(kKey));
    const Bytes old = test_support::patternBytes(100, 9);
    writeFile(folder / "in", plain);

    const unsigned long long start = leastToStart(folder.path());
    for (const unsigned workers : {1u, 4u}) {
        bool failedForMemory = false;
        bool done = false;
        for (unsigned long long limit = start; !done && limit < start + 128 * kMiB;
             limit += 256 * 1024) {
            SCOPED_TRACE("workers " + std::to_string(workers) + ", limit " +
                         std::to_string(limit / 1024) + " KiB");
            writeFile(folder / "out", old);
            RunOptions options;
            options.limits.addressSpace = limit;
            options.workers = workers;
            const auto run =
                runProgram(folder.path(), {"encrypt", "-f", "-k", "k.key", "in", "out"}, options);
            ASSERT_TRUE(run.exited) << "ended by signal " << run.status;
            EXPECT_TRUE(folder.temporaryFiles().empty());
            if (run.status == 0) {
                EXPECT_EQ(run.errors, "");
                EXPECT_EQ(readFile(folder / "out"), expected);
                done = true;
                continue;
            }
            ASSERT_EQ(run.status, 1) << run.errors;
            std::string line = run.errors;
            if (line.starts_with(kNoConversionNotice)) {
                line.erase(0, kNoConversionNotice.size());
            }
            EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << run.errors;
            EXPECT_TRUE(line.starts_with("ideacrypt: ")) << run.errors;
            EXPECT_TRUE(line.ends_with(" (Cannot allocate memory)\n")) << run.errors;
            EXPECT_EQ(readFile(folder / "out"), old);
            failedForMemory = true;
        }
        EXPECT_TRUE(failedForMemory) << "no limit made the job fail: the test saw nothing";
        EXPECT_TRUE(done) << "no limit let the job finish";
    }
}

}  // namespace
