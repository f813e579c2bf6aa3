// Behaviours of the output object that only a narrow case shows: a name ending in "/", a
// key file whose write fails, a pipe swapped between the question and the open, and a job
// moving its data one chunk at a time that is told to stop.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "jobs/file_job.h"
#include "keys/key_file.h"
#include "save_key_file.h"
#include "scratch.h"
#include "terminal/messages.h"
#include "test_key.h"

namespace {

namespace fs = std::filesystem;
using jobs::Outcome;
using platform::Step;
using test_support::Bytes;
using test_support::readFile;
using test_support::writeFile;

using test_support::kKey;
constexpr std::uint64_t kMiB = 1 << 20;

// Answers the question yes after running `atQuestion`, and stops the job after
// `stopAfter` progress reports (never when negative).
class Events final : public jobs::JobEvents {
  public:
    std::function<void()> atQuestion;
    int stopAfter = -1;
    std::vector<std::uint64_t> progressDone;

    void tableReady(const idea::SubkeyTable&) override {}
    bool mayReplaceOutput(const platform::OutputFile&) override {
        if (atQuestion) {
            atQuestion();
        }
        return true;
    }
    bool progress(std::uint64_t done, std::uint64_t) override {
        progressDone.push_back(done);
        return stopAfter < 0 || static_cast<int>(progressDone.size()) < stopAfter;
    }
};

jobs::JobResult encrypt(const fs::path& input, const std::string& output, Events& events,
                        unsigned workers = 1) {
    jobs::FileJob job{input.string(), output, kKey};
    job.settings.workers = workers;
    return jobs::encryptFile(job, events);
}

// Everything a FIFO delivers until its writers are gone, read on a thread of its own.
class FifoReader {
  public:
    explicit FifoReader(const fs::path& fifo)
        : fd_(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {}
    ~FifoReader() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FifoReader(const FifoReader&) = delete;
    FifoReader& operator=(const FifoReader&) = delete;

    bool isOpen() const { return fd_ >= 0; }

    // What is waiting in the pipe now, without waiting for more.
    std::size_t drainNow() {
        char buffer[65536];
        for (;;) {
            const ssize_t got = ::read(fd_, buffer, sizeof buffer);
            if (got <= 0) {
                return total_;
            }
            total_ += static_cast<std::size_t>(got);
        }
    }

    // Reads on a thread until every writer has closed, after one has opened: until then
    // poll reports no hang-up.
    void startDraining() {
        thread_ = std::thread([this] {
            char buffer[65536];
            for (;;) {
                pollfd wait{fd_, POLLIN, 0};
                if (::poll(&wait, 1, -1) < 0 && errno != EINTR) {
                    return;
                }
                const ssize_t got = ::read(fd_, buffer, sizeof buffer);
                if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) {
                    return;
                }
                if (got > 0) {
                    total_ += static_cast<std::size_t>(got);
                }
            }
        });
    }
    std::size_t finish() {
        if (thread_.joinable()) {
            thread_.join();
        }
        return total_;
    }

  private:
    int fd_ = -1;
    std::size_t total_ = 0;
    std::thread thread_;
};

TEST(OutputObject, ANameEndingInASlashNamesAFolder) {
    test_support::ScratchFolder folder;
    writeFile(folder / "in", test_support::patternBytes(3000, 1));
    writeFile(folder / "f", Bytes(5, 5));
    struct Case {
        const char* name;
        int error;
    };
    for (const Case& c : {Case{"newdir/", ENOENT}, Case{"f/", ENOTDIR}}) {
        SCOPED_TRACE(c.name);
        Events events;
        const jobs::JobResult result = encrypt(folder / "in", (folder / c.name).string(), events);
        EXPECT_EQ(result.outcome, Outcome::failed);
        EXPECT_EQ(result.failure.step, Step::place);
        EXPECT_EQ(result.failure.error, c.error);
        // A key file to such a name is not saved either.
        EXPECT_FALSE(test_support::saveKeyFileAt((folder / c.name).string(), kKey));
    }
    EXPECT_FALSE(fs::exists(folder / "newdir"));
    EXPECT_EQ(readFile(folder / "f"), Bytes(5, 5));
    EXPECT_TRUE(folder.temporaryFiles().empty());
}

// The program run in `folder` by the shell with `arguments` and `input` (a file there as
// standard input), its files unable to grow (ulimit -f 0). Its standard output and error
// go through a pipe, which the limit does not touch; returns them with its exit status.
std::string runWithoutFileGrowth(const fs::path& folder, const std::string& arguments,
                                 const std::string& input) {
    writeFile(folder / "typed", Bytes(input.begin(), input.end()));
    const std::string command = "cd '" + folder.string() +
                                "' && { (ulimit -f 0 && LC_ALL=C.UTF-8 exec '" +
                                test_support::programPath() + "' " + arguments +
                                " <typed 2>&1); echo \"exit status $?\"; } | cat >said";
    if (std::system(command.c_str()) != 0) {
        return "<the shell failed>";
    }
    const Bytes said = readFile(folder / "said");
    fs::remove(folder / "typed");
    fs::remove(folder / "said");
    return std::string(said.begin(), said.end());
}

TEST(OutputObject, AKeyFileWhoseWriteFailsIsReportedAndLeavesNoFile) {
    test_support::ScratchFolder folder;
    // The dialogue's key menu: generate a key into new.key.
    const std::string dialogue = runWithoutFileGrowth(folder.path(), "", "1\n2\nnew.key\n4\n");
    EXPECT_NE(dialogue.find(test_support::shownByChild(terminal::msg::kKeyNotSaved) + "new.key"),
              std::string::npos)
        << dialogue;
    EXPECT_NE(dialogue.find("exit status 0"), std::string::npos) << dialogue;
    // The command line: one line naming the file, exit status 1.
    const std::string genkey = runWithoutFileGrowth(folder.path(), "genkey cli.key", "");
    EXPECT_EQ(genkey,
              "ideacrypt: Cannot save the key to the file: cli.key (File too large)\n"
              "exit status 1\n");
    EXPECT_FALSE(fs::exists(folder / "new.key"));
    EXPECT_FALSE(fs::exists(folder / "cli.key"));
    EXPECT_TRUE(folder.temporaryFiles().empty());
}

TEST(OutputObject, APipeSwappedForAnotherAfterTheQuestionIsNotWritten) {
    test_support::ScratchFolder folder;
    writeFile(folder / "in", test_support::patternBytes(3000, 2));
    const fs::path name = folder / "pipe";
    ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0);
    // The FIFO asked about goes, another one takes its name; a reader waits on the new one
    // (so that an open for writing would not wait).
    std::unique_ptr<FifoReader> reader;
    Events events;
    events.atQuestion = [&] {
        fs::rename(name, folder / "asked-about");  // kept, so that its inode is not reused
        ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0);
        reader = std::make_unique<FifoReader>(name);
        ASSERT_TRUE(reader->isOpen());
    };
    const jobs::JobResult result = encrypt(folder / "in", name.string(), events);
    EXPECT_EQ(result.outcome, Outcome::failed);
    EXPECT_EQ(result.failure.step, Step::changed);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->drainNow(), 0u);
    EXPECT_TRUE(events.progressDone.empty());
}

TEST(OutputObject, AJobMovingOneChunkAtATimeStopsWhenItsProgressSaysStop) {
    // A pipe as the output: the data goes one chunk after another, whatever the workers.
    test_support::ScratchFolder folder;
    writeFile(folder / "in", test_support::patternBytes(4 * kMiB, 3));
    const fs::path name = folder / "pipe";
    ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0);
    for (const unsigned workers : {1u, 2u}) {
        SCOPED_TRACE(workers);
        FifoReader reader(name);
        ASSERT_TRUE(reader.isOpen());
        reader.startDraining();
        Events events;
        events.stopAfter = 2;
        const jobs::JobResult result = encrypt(folder / "in", name.string(), events, workers);
        EXPECT_EQ(result.outcome, Outcome::interrupted);
        EXPECT_EQ(events.progressDone, (std::vector<std::uint64_t>{kMiB, 2 * kMiB}));
        // Nothing after the chunk whose report said stop.
        EXPECT_EQ(reader.finish(), 2 * kMiB);
    }
}

}  // namespace
