// transformInParallel on real files: its bytes against the block-by-block reference for
// several worker counts on sizes that end inside, at and after chunk boundaries, progress
// in file order on the calling thread only, a stop, and failures of the read and the write
// that really happen (an input shorter than promised, an unreadable input, a full device,
// a file-size limit).
#include <gtest/gtest.h>

#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "jobs/parallel_transform.h"
#include "scratch.h"
#include "test_key.h"

namespace {

namespace fs = std::filesystem;
using jobs::Outcome;
using platform::Failure;
using platform::Step;
using test_support::Bytes;

using test_support::kKey;

// A descriptor closed at the end of its scope.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

Descriptor openInput(const fs::path& path) {
    return Descriptor(::open(path.c_str(), O_RDONLY));
}

Descriptor openOutput(const fs::path& path) {
    return Descriptor(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
}

// The bytes the file `fd` holds from its start, up to `length` of them.
Bytes readPrefix(int fd, std::size_t length) {
    Bytes bytes(length);
    const ssize_t got = ::pread(fd, bytes.data(), length, 0);
    bytes.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
    return bytes;
}

// Every progress report, whether each came on the thread that started the work and, when
// the output and its expected bytes are known, whether the bytes reported were in the
// output by then.
struct Reports {
    std::vector<std::uint64_t> done;
    bool allOnCallingThread = true;
    int output = -1;
    const Bytes* expected = nullptr;
    bool allWrittenWhenReported = true;
    std::size_t stopAfter = SIZE_MAX;  // answer false to this report (counted from 1)
    std::uint64_t outputSizeAtStop = 0;

    jobs::ProgressReport callback() {
        const std::thread::id caller = std::this_thread::get_id();
        return [this, caller](std::uint64_t bytes) {
            done.push_back(bytes);
            allOnCallingThread = allOnCallingThread && std::this_thread::get_id() == caller;
            if (expected != nullptr) {
                const auto length = static_cast<std::ptrdiff_t>(bytes);
                allWrittenWhenReported = allWrittenWhenReported &&
                                         readPrefix(output, bytes) ==
                                             Bytes(expected->begin(), expected->begin() + length);
            }
            if (done.size() < stopAfter) {
                return true;
            }
            struct stat status {};
            ::fstat(output, &status);
            outputSizeAtStop = static_cast<std::uint64_t>(status.st_size);
            return false;
        };
    }
};

// The reports a whole run gives: the end of every chunk, in order.
std::vector<std::uint64_t> chunkEnds(std::uint64_t size, std::size_t chunkBytes) {
    std::vector<std::uint64_t> ends;
    for (std::uint64_t end = chunkBytes; end < size + chunkBytes; end += chunkBytes) {
        ends.push_back(std::min<std::uint64_t>(end, size));
    }
    return ends;
}

class ParallelTransform : public ::testing::Test {
  protected:
    test_support::ScratchFolder folder;
    const idea::SubkeyTable table = idea::encryptionTable(kKey);

    jobs::JobResult run(int input, int output, std::uint64_t size, unsigned workers,
                        std::size_t chunkBytes, Reports& reports) {
        const jobs::ParallelTransform work{input, output, size, workers, chunkBytes};
        return jobs::transformInParallel(work, table, reports.callback());
    }

    // Transforms the first `size` bytes of `plain` through files with `workers` workers.
    Bytes transformThroughFiles(const Bytes& plain, std::uint64_t size, unsigned workers,
                                std::size_t chunkBytes, Reports& reports) {
        test_support::writeFile(folder / "in", plain);
        {
            const Descriptor input = openInput(folder / "in");
            const Descriptor output(
                ::open((folder / "out").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600));
            reports.output = output.get();
            const jobs::JobResult result =
                run(input.get(), output.get(), size, workers, chunkBytes, reports);
            EXPECT_EQ(result.outcome, Outcome::done);
        }
        return test_support::readFile(folder / "out");
    }
};

TEST_F(ParallelTransform, SameBytesAsBlockByBlockForEveryWorkerCountAroundChunkBoundaries) {
    struct Case {
        std::size_t chunkBytes;
        std::vector<std::size_t> sizes;
        std::vector<unsigned> workers;
    };
    const std::size_t c = jobs::kChunkBytes;
    const std::vector<Case> cases = {
        // A chunk of one block, and tiny chunks like those of the fuzz build: many chunks,
        // many boundaries, many workers.
        {8, {1, 7, 8, 9, 16, 17, 8 * 40 + 3}, {1, 2, 3, 8}},
        {48, {1, 47, 48, 49, 96, 97, 48 * 61 + 8, 48 * 61 + 9}, {1, 2, 3, 8}},
        {4096, {4095, 4096, 4097, 3 * 4096, 3 * 4096 + 5}, {1, 2, 4}},
        {c, {c - 1, c, c + 1, 2 * c, 3 * c + 5}, {1, 2, 4}},
    };
    for (const Case& test : cases) {
        for (const std::size_t size : test.sizes) {
            const Bytes plain = test_support::patternBytes(size, static_cast<std::uint32_t>(size));
            const Bytes expected = test_support::transformByBlocks(plain, table);
            for (const unsigned workers : test.workers) {
                SCOPED_TRACE(testing::Message() << "chunk " << test.chunkBytes << ", size " << size
                                                << ", workers " << workers);
                Reports reports;
                reports.expected = &expected;
                EXPECT_EQ(transformThroughFiles(plain, size, workers, test.chunkBytes, reports),
                          expected);
                EXPECT_EQ(reports.done, chunkEnds(size, test.chunkBytes));
                EXPECT_TRUE(reports.allOnCallingThread);
                EXPECT_TRUE(reports.allWrittenWhenReported);
            }
        }
    }
}

TEST_F(ParallelTransform, OnlyTheGivenSizeIsTransformed) {
    // An input that grew after its size was taken: the bytes beyond are left out.
    const Bytes plain = test_support::patternBytes(1000, 3);
    Reports reports;
    EXPECT_EQ(transformThroughFiles(plain, 501, 3, 48, reports),
              test_support::transformByBlocks(Bytes(plain.begin(), plain.begin() + 501), table));
}

TEST_F(ParallelTransform, AnEmptyInputWritesAndReportsNothing) {
    Reports reports;
    EXPECT_TRUE(transformThroughFiles({}, 0, 4, 48, reports).empty());
    EXPECT_TRUE(reports.done.empty());
}

TEST_F(ParallelTransform, FalseFromTheProgressReportStopsEveryWorker) {
    // Enough chunks that a worker which goes on after the stop is still writing long after
    // any pause the scheduler can give the calling thread: the whole output takes
    // hundreds of thousands of writes.
    constexpr std::size_t kChunks = 200000;
    const std::uint64_t whole = 48 * kChunks;
    test_support::writeFile(folder / "in", test_support::patternBytes(whole, 4));
    for (const unsigned workers : {1u, 2u, 4u}) {
        SCOPED_TRACE(workers);
        const Descriptor input = openInput(folder / "in");
        const Descriptor output = openOutput(folder / "out");
        Reports reports;
        reports.output = output.get();
        reports.stopAfter = 3;
        const jobs::JobResult result = run(input.get(), output.get(), whole, workers, 48, reports);
        EXPECT_EQ(result.outcome, Outcome::interrupted);
        EXPECT_EQ(reports.done, (std::vector<std::uint64_t>{48, 96, 144}));
        struct stat status {};
        ASSERT_EQ(::fstat(output.get(), &status), 0);
        const auto size = static_cast<std::uint64_t>(status.st_size);
        if (workers == 1) {
            // The calling thread alone writes, and it answers the reports between its
            // chunks: nothing is written after the stop.
            EXPECT_EQ(size, reports.outputSizeAtStop);
        } else {
            // The other workers go on while the report is answered, until the stop is
            // recorded, however long the calling thread waits for a processor meanwhile (a
            // loaded machine kept it from one for nearly a thousand of their chunks); then
            // each finishes the chunk it holds. Workers that did not stop write it all.
            EXPECT_GE(size, reports.outputSizeAtStop);
            EXPECT_LT(size, whole);
        }
    }
}

TEST_F(ParallelTransform, AnInputThatEndsBeforeItsSizeIsAReadFailure) {
    // The input shrank after its size was taken: ten chunks where forty were promised.
    test_support::writeFile(folder / "in", test_support::patternBytes(48 * 10, 5));
    for (const unsigned workers : {1u, 2u, 4u}) {
        SCOPED_TRACE(workers);
        const Descriptor input = openInput(folder / "in");
        const Descriptor output = openOutput(folder / "out");
        Reports reports;
        const jobs::JobResult result =
            run(input.get(), output.get(), 48 * 40, workers, 48, reports);
        EXPECT_EQ(result.outcome, Outcome::failed);
        EXPECT_EQ(result.failure, (Failure{Step::read, 0}));
        // Nothing is reported beyond what could be read.
        EXPECT_LE(reports.done.size(), 10u);
        for (const std::uint64_t done : reports.done) {
            EXPECT_LE(done, 48u * 10);
        }
    }
}

TEST_F(ParallelTransform, AReadErrorComesBackWithItsErrorNumber) {
    // Reading address 0 of this process's memory fails with EIO, root or not.
    const Descriptor input(::open("/proc/self/mem", O_RDONLY));
    ASSERT_GE(input.get(), 0);
    const Descriptor output = openOutput(folder / "out");
    for (const unsigned workers : {1u, 3u}) {
        SCOPED_TRACE(workers);
        Reports reports;
        const jobs::JobResult result =
            run(input.get(), output.get(), 48 * 20, workers, 48, reports);
        EXPECT_EQ(result.outcome, Outcome::failed);
        EXPECT_EQ(result.failure, (Failure{Step::read, EIO}));
        EXPECT_TRUE(reports.done.empty());
    }
}

TEST_F(ParallelTransform, AWriteErrorComesBackWithItsErrorNumber) {
    test_support::writeFile(folder / "in", test_support::patternBytes(48 * 20, 6));
    const Descriptor input = openInput(folder / "in");
    const Descriptor full(::open("/dev/full", O_WRONLY));
    ASSERT_GE(full.get(), 0);
    for (const unsigned workers : {1u, 3u}) {
        SCOPED_TRACE(workers);
        Reports reports;
        const jobs::JobResult result = run(input.get(), full.get(), 48 * 20, workers, 48, reports);
        EXPECT_EQ(result.outcome, Outcome::failed);
        EXPECT_EQ(result.failure, (Failure{Step::write, ENOSPC}));
        EXPECT_TRUE(reports.done.empty());
    }
}

// Runs the transform in a child whose files may not grow past `limit` bytes (a write past
// it fails with EFBIG, as the test programs' main has it: test_main.cpp); returns the
// child's exit status: 100 plus the error number for a failed write, 1 for any other end.
int runUnderFileSizeLimit(const jobs::ParallelTransform& work, const idea::SubkeyTable& table,
                          rlim_t limit) {
    const pid_t child = ::fork();
    if (child == 0) {
        const rlimit bound{limit, limit};
        if (::setrlimit(RLIMIT_FSIZE, &bound) != 0) {
            ::_exit(255);
        }
        const jobs::JobResult result =
            jobs::transformInParallel(work, table, [](std::uint64_t) { return true; });
        const bool writeFailed =
            result.outcome == jobs::Outcome::failed && result.failure.step == Step::write;
        ::_exit(writeFailed ? 100 + std::min(result.failure.error, 99) : 1);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

TEST_F(ParallelTransform, AFileSizeLimitPartWayIsAWriteFailure) {
    const std::size_t chunk = 4096;
    const Bytes plain = test_support::patternBytes(chunk * 64 + 5, 7);
    test_support::writeFile(folder / "in", plain);
    const Bytes expected = test_support::transformByBlocks(plain, table);
    const rlim_t limit = chunk * 20 + 100;  // inside chunk 20
    for (const unsigned workers : {1u, 2u, 4u}) {
        SCOPED_TRACE(workers);
        const Descriptor input = openInput(folder / "in");
        const Descriptor output = openOutput(folder / "out");
        const jobs::ParallelTransform work{input.get(), output.get(), plain.size(), workers, chunk};
        EXPECT_EQ(runUnderFileSizeLimit(work, table, limit), 100 + EFBIG);
        // Whatever was written lies below the limit, in its place.
        const Bytes written = test_support::readFile(folder / "out");
        EXPECT_LE(written.size(), limit);
        for (std::size_t at = 0; at < written.size(); ++at) {
            if (written[at] != expected[at] && written[at] != 0) {
                ADD_FAILURE() << "byte " << at << " is neither the transform nor a hole";
                break;
            }
        }
    }
}

}  // namespace
