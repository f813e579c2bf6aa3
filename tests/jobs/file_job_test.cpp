// encryptFile and decryptFile run in process on real files in a scratch folder, through
// the dialogue's job runner on string streams (so the texts are checked too), and on
// their own with recorded events.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <thread>

#include "console/job_dialogue.h"
#include "jobs/file_job.h"
#include "scratch.h"
#include "terminal/messages.h"

namespace {

namespace fs = std::filesystem;
using jobs_test::Bytes;
using jobs_test::readFile;
using jobs_test::writeFile;

const idea::Key kKey{0x2b, 0xd6, 0x45, 0x9f, 0x82, 0xc5, 0xb3, 0x00,
                     0x95, 0x2c, 0x49, 0x10, 0x48, 0x81, 0xff, 0x48};

constexpr auto kEncrypt = jobs::Direction::encrypt;
constexpr auto kDecrypt = jobs::Direction::decrypt;

// Runs one job as the dialogue does after "y", with `typed` as console input; returns what
// it wrote to the console.
std::string run(jobs::Direction direction, const fs::path& input, const fs::path& output,
                const std::string& typed = "") {
    std::istringstream in(typed);
    std::ostringstream out;
    terminal::Console console{in, out};
    console::runJobWithReport(console, jobs::FileJob{input.string(), output.string(), kKey},
                              direction);
    return out.str();
}

std::string text(std::string_view windows1251) {
    return terminal::toConsole(windows1251);
}

std::string listing(const idea::SubkeyTable& table) {
    std::istringstream in;
    std::ostringstream out;
    terminal::Console console{in, out};
    console::showSubkeys(console, table);
    return out.str();
}

std::string question(const fs::path& output, bool encrypting) {
    return text(std::string(terminal::msg::kOutputExists) + output.string()) +
           (encrypting ? "\n" : "") + text(terminal::msg::kOverwrite);
}

std::string failure(std::string_view message, const fs::path& name) {
    return text(std::string(message) + name.string() + "\n");
}

class FileJob : public ::testing::Test {
  protected:
    jobs_test::ScratchFolder folder;
    const std::string encryptListing = listing(idea::encryptionTable(kKey));
    const std::string decryptListing = listing(idea::decryptionTable(kKey));
    const std::string done = text(terminal::msg::kDone);
};

TEST_F(FileJob, EveryLengthEncryptsBlockByBlockAndDecryptsBack) {
    constexpr std::size_t kMiB = std::size_t{1} << 20;
    for (const std::size_t length :
         {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{8}, std::size_t{9},
          std::size_t{4096 + 5}, kMiB - 1, kMiB, kMiB + 3, 3 * kMiB + 5}) {
        SCOPED_TRACE(length);
        const Bytes plain = jobs_test::patternBytes(length, static_cast<std::uint32_t>(length));
        writeFile(folder / "plain", plain);
        EXPECT_EQ(run(kEncrypt, folder / "plain", folder / "cipher"), encryptListing + done);
        const Bytes cipher = readFile(folder / "cipher");
        EXPECT_EQ(cipher.size(), (length + 7) / 8 * 8);
        EXPECT_EQ(cipher, jobs_test::transformByBlocks(plain, idea::encryptionTable(kKey)));
        fs::remove(folder / "back");
        EXPECT_EQ(run(kDecrypt, folder / "cipher", folder / "back"), decryptListing + done);
        EXPECT_EQ(readFile(folder / "back"), jobs_test::withZeroFill(plain));
        fs::remove(folder / "cipher");
    }
    EXPECT_TRUE(folder.temporaryFiles().empty());
}

TEST_F(FileJob, AnythingButYLeavesTheOutputAndItsTimesAlone) {
    const Bytes old = jobs_test::patternBytes(100, 9);
    writeFile(folder / "in", jobs_test::patternBytes(40, 1));
    for (const std::string typed : {"n", "Y", "", " \n", "N y"}) {
        SCOPED_TRACE("answer: \"" + typed + "\"");
        writeFile(folder / "out", old);
        const auto past = fs::file_time_type::clock::now() - std::chrono::hours(50);
        fs::last_write_time(folder / "out", past);
        EXPECT_EQ(run(kEncrypt, folder / "in", folder / "out", typed),
                  encryptListing + question(folder / "out", true));
        EXPECT_EQ(run(kDecrypt, folder / "in", folder / "out", typed),
                  decryptListing + question(folder / "out", false));
        EXPECT_EQ(readFile(folder / "out"), old);
        EXPECT_EQ(fs::last_write_time(folder / "out"), past);
    }
    EXPECT_TRUE(folder.temporaryFiles().empty());
}

TEST_F(FileJob, AReplacedFileKeepsItsPermissionBitsAndANewOneFollowsTheUmask) {
    writeFile(folder / "in", jobs_test::patternBytes(30, 1));
    writeFile(folder / "old", Bytes(5, 1));
    fs::permissions(folder / "old", fs::perms(0741));
    EXPECT_EQ(run(kEncrypt, folder / "in", folder / "old", "y"),
              encryptListing + question(folder / "old", true) + done);
    EXPECT_EQ(static_cast<unsigned>(fs::status(folder / "old").permissions()), 0741u);

    const mode_t previous = ::umask(027);
    EXPECT_EQ(run(kEncrypt, folder / "in", folder / "new"), encryptListing + done);
    ::umask(previous);
    EXPECT_EQ(static_cast<unsigned>(fs::status(folder / "new").permissions()), 0640u);
    EXPECT_EQ(readFile(folder / "old"), readFile(folder / "new"));
}

TEST_F(FileJob, TheSameNameReplacesTheInputWithoutAQuestion) {
    const Bytes plain = jobs_test::patternBytes(3 * (1 << 20) + 1, 5);
    writeFile(folder / "data", plain);
    EXPECT_EQ(run(kEncrypt, folder / "data", folder / "data"), encryptListing + done);
    EXPECT_EQ(readFile(folder / "data"),
              jobs_test::transformByBlocks(plain, idea::encryptionTable(kKey)));
}

TEST_F(FileJob, AHardLinkToTheInputIsAnotherNameAndYesIsSafe) {
    const Bytes plain = jobs_test::patternBytes(1000, 6);
    writeFile(folder / "data", plain);
    fs::create_hard_link(folder / "data", folder / "alias");
    EXPECT_EQ(run(kEncrypt, folder / "data", folder / "alias", "y"),
              encryptListing + question(folder / "alias", true) + done);
    EXPECT_EQ(readFile(folder / "alias"),
              jobs_test::transformByBlocks(plain, idea::encryptionTable(kKey)));
    EXPECT_EQ(readFile(folder / "data"), plain);
}

TEST_F(FileJob, LinksAsOutputReplaceTheFileAtTheEndOfTheChain) {
    const Bytes plain = jobs_test::patternBytes(20, 7);
    const Bytes expected = jobs_test::transformByBlocks(plain, idea::encryptionTable(kKey));
    writeFile(folder / "in", plain);
    fs::create_directory(folder / "sub");
    writeFile(folder / "sub" / "real", Bytes(3, 3));
    fs::create_symlink("sub/middle", folder / "first");
    fs::create_symlink("real", folder / "sub" / "middle");  // relative to sub/
    EXPECT_EQ(run(kEncrypt, folder / "in", folder / "first", "y"),
              encryptListing + question(folder / "first", true) + done);
    EXPECT_EQ(readFile(folder / "sub" / "real"), expected);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder / "first")));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder / "sub" / "middle")));

    // A link to a file not yet made: no question, the file is made where the link points.
    fs::create_symlink("made-later", folder / "dangling");
    EXPECT_EQ(run(kEncrypt, folder / "in", folder / "dangling"), encryptListing + done);
    EXPECT_EQ(readFile(folder / "made-later"), expected);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder / "dangling")));
}

TEST_F(FileJob, AMissingInputOrADirectoryIsReportedBeforeAnythingElse) {
    fs::create_directory(folder / "dir");
    EXPECT_EQ(run(kEncrypt, folder / "none", folder / "out"),
              failure(terminal::msg::kInputNotFound, folder / "none"));
    EXPECT_EQ(run(kDecrypt, folder / "dir", folder / "out"),
              failure(terminal::msg::kInputNotFound, folder / "dir"));
    EXPECT_FALSE(fs::exists(folder / "out"));
}

TEST_F(FileJob, AnInputThatCannotBeReadStopsBeforeTheListing) {
    // Opening works, reading fails (address 0 of this process is not mapped), root or not.
    std::FILE* probe = std::fopen("/proc/self/mem", "rb");
    ASSERT_NE(probe, nullptr);
    char byte;
    ASSERT_EQ(std::fread(&byte, 1, 1, probe), 0u);
    ASSERT_TRUE(std::ferror(probe));
    std::fclose(probe);

    writeFile(folder / "out", Bytes(9, 9));
    EXPECT_EQ(run(kEncrypt, "/proc/self/mem", folder / "out", "y"),
              failure(terminal::msg::kInputNotRead, "/proc/self/mem"));
    EXPECT_EQ(readFile(folder / "out"), Bytes(9, 9));
}

TEST_F(FileJob, AnOutputThatCannotBeMadeIsReportedAndLeavesNothing) {
    writeFile(folder / "in", jobs_test::patternBytes(20, 7));
    fs::create_directory(folder / "dir");
    writeFile(folder / "dir" / "inside", Bytes(1, 1));
    for (const fs::path& output :
         {folder / "dir", folder / "missing" / "out", folder / "in" / "out"}) {
        SCOPED_TRACE(output);
        EXPECT_EQ(run(kEncrypt, folder / "in", output),
                  encryptListing + failure(terminal::msg::kOutputNotWritten, output));
    }
    EXPECT_EQ(readFile(folder / "dir" / "inside"), Bytes(1, 1));
    EXPECT_FALSE(fs::exists(folder / "missing"));
    EXPECT_TRUE(folder.temporaryFiles().empty());
}

TEST_F(FileJob, APipeAsOutputIsWrittenDirectly) {
    const Bytes plain = jobs_test::patternBytes((1 << 20) * 2 + 3, 8);
    writeFile(folder / "in", plain);
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
    Bytes received;
    std::thread reader([&] { received = readFile(folder / "pipe"); });
    const std::string shown = run(kEncrypt, folder / "in", folder / "pipe", "y");
    // Should the job not have opened the pipe, this lets the reader see its end.
    const int unblock = ::open((folder / "pipe").c_str(), O_WRONLY | O_NONBLOCK);
    if (unblock >= 0) {
        ::close(unblock);
    }
    reader.join();
    EXPECT_EQ(shown, encryptListing + question(folder / "pipe", true) + done);
    EXPECT_EQ(received, jobs_test::transformByBlocks(plain, idea::encryptionTable(kKey)));
    EXPECT_TRUE(fs::is_fifo(folder / "pipe"));
}

TEST_F(FileJob, APipeWhoseReaderGoesAwayIsAFailedWriteNotTheEnd) {
    // Like a full disk: reported, and the program goes on (no SIGPIPE ends it).
    writeFile(folder / "in", jobs_test::patternBytes(3 * (1 << 20), 8));
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
    std::thread reader([&] {
        const int fd = ::open((folder / "pipe").c_str(), O_RDONLY);
        if (fd >= 0) {
            ::close(fd);  // gone without reading a byte
        }
    });
    const std::string shown = run(kEncrypt, folder / "in", folder / "pipe", "y");
    reader.join();
    EXPECT_EQ(shown, encryptListing + question(folder / "pipe", true) +
                         failure(terminal::msg::kOutputNotWritten, folder / "pipe"));
    EXPECT_TRUE(fs::is_fifo(folder / "pipe"));
}

TEST_F(FileJob, ALongNameStillGetsATemporaryFileBesideIt) {
    const std::string name(250, 'n');
    writeFile(folder / "in", jobs_test::patternBytes(20, 7));
    writeFile(folder / name, Bytes(2, 2));
    EXPECT_EQ(run(kEncrypt, folder / "in", folder / name, "y"),
              encryptListing + question(folder / name, true) + done);
    EXPECT_EQ(readFile(folder / name),
              jobs_test::transformByBlocks(readFile(folder / "in"), idea::encryptionTable(kKey)));
}

// --- The job on its own: what it asks, in which order, and what it returns ---------------

// Records every event; answers the question with `replace` and asks to stop after
// `stopAfterChunks` progress reports (never when negative).
class RecordedEvents final : public jobs::JobEvents {
  public:
    bool replace = true;
    int stopAfterChunks = -1;
    std::vector<std::string> events;
    std::vector<std::uint64_t> progressDone;

    void tableReady(const idea::SubkeyTable& table) override {
        events.push_back("table");
        table_ = table;
    }
    bool mayReplaceOutput(const platform::OutputFile&) override {
        events.push_back("question");
        return replace;
    }
    bool progress(std::uint64_t done, std::uint64_t total) override {
        if (events.empty() || events.back() != "progress") {
            events.push_back("progress");
        }
        progressDone.push_back(done);
        total_ = total;
        return stopAfterChunks < 0 || static_cast<int>(progressDone.size()) < stopAfterChunks;
    }
    const idea::SubkeyTable& table() const { return table_; }
    std::uint64_t total() const { return total_; }

  private:
    idea::SubkeyTable table_{};
    std::uint64_t total_ = 0;
};

jobs::JobResult runAlone(jobs::JobFunction job, const fs::path& input, const fs::path& output,
                         RecordedEvents& events) {
    return job(jobs::FileJob{input.string(), output.string(), kKey}, events);
}

TEST_F(FileJob, OnItsOwnAJobTellsItsStepsInOrderAndReturnsHowItEnded) {
    constexpr std::uint64_t kMiB = 1 << 20;
    const Bytes plain = jobs_test::patternBytes(2 * kMiB + 5, 3);
    writeFile(folder / "in", plain);
    writeFile(folder / "old", Bytes(4, 4));
    fs::create_directory(folder / "dir");

    struct Case {
        const char* what;
        jobs::JobFunction job;
        fs::path input, output;
        bool replace;
        jobs::Outcome outcome;
        jobs::OutputFailure failure;
        std::vector<std::string> events;
    };
    const std::vector<Case> cases = {
        {"new output",
         jobs::encryptFile,
         folder / "in",
         folder / "new",
         true,
         jobs::Outcome::done,
         jobs::OutputFailure::none,
         {"table", "progress"}},
        {"existing output, yes",
         jobs::decryptFile,
         folder / "in",
         folder / "old",
         true,
         jobs::Outcome::done,
         jobs::OutputFailure::none,
         {"table", "question", "progress"}},
        {"existing output, no",
         jobs::encryptFile,
         folder / "in",
         folder / "new",
         false,
         jobs::Outcome::declined,
         jobs::OutputFailure::none,
         {"table", "question"}},
        {"missing input",
         jobs::encryptFile,
         folder / "none",
         folder / "x",
         true,
         jobs::Outcome::inputMissing,
         jobs::OutputFailure::none,
         {}},
        {"folder as output",
         jobs::encryptFile,
         folder / "in",
         folder / "dir",
         true,
         jobs::Outcome::outputNotWritten,
         jobs::OutputFailure::notCreated,
         {"table"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordedEvents events;
        events.replace = c.replace;
        const jobs::JobResult result = runAlone(c.job, c.input, c.output, events);
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(result.outputFailure, c.failure);
        EXPECT_EQ(result.error != 0,
                  c.outcome != jobs::Outcome::done && c.outcome != jobs::Outcome::declined);
        EXPECT_EQ(events.events, c.events);
    }

    // The table handed out is the one the job used; progress counts the input's bytes.
    RecordedEvents events;
    ASSERT_EQ(runAlone(jobs::decryptFile, folder / "in", folder / "back", events).outcome,
              jobs::Outcome::done);
    EXPECT_EQ(events.table().subkey, idea::decryptionTable(kKey).subkey);
    EXPECT_EQ(events.progressDone, (std::vector<std::uint64_t>{kMiB, 2 * kMiB, 2 * kMiB + 5}));
    EXPECT_EQ(events.total(), plain.size());
    EXPECT_TRUE(folder.temporaryFiles().empty());
}

TEST_F(FileJob, AJobStoppedThroughItsProgressLeavesTheTargetAndNoTemporaryFile) {
    const Bytes old = jobs_test::patternBytes(10, 1);
    writeFile(folder / "in", jobs_test::patternBytes(3 * (1 << 20), 2));
    writeFile(folder / "old", old);
    RecordedEvents events;
    events.stopAfterChunks = 2;
    const jobs::JobResult result =
        runAlone(jobs::encryptFile, folder / "in", folder / "old", events);
    EXPECT_EQ(result.outcome, jobs::Outcome::interrupted);
    EXPECT_EQ(events.progressDone.size(), 2u);
    EXPECT_EQ(readFile(folder / "old"), old);
    EXPECT_TRUE(folder.temporaryFiles().empty());

    // Stopped while making a new file: nothing is left of it.
    RecordedEvents again;
    again.stopAfterChunks = 1;
    EXPECT_EQ(runAlone(jobs::encryptFile, folder / "in", folder / "fresh", again).outcome,
              jobs::Outcome::interrupted);
    EXPECT_FALSE(fs::exists(folder / "fresh"));
    EXPECT_TRUE(folder.temporaryFiles().empty());
}

// --- Several workers: the same file, the same reports, the same promises ---------------

// Chooses the number of workers for the jobs run while it lives.
class WorkersSetting {
  public:
    explicit WorkersSetting(unsigned workers) {
        if (const char* before = std::getenv(kVariable)) {
            previous_ = before;
        }
        ::setenv(kVariable, std::to_string(workers).c_str(), 1);
    }
    ~WorkersSetting() {
        if (previous_) {
            ::setenv(kVariable, previous_->c_str(), 1);
        } else {
            ::unsetenv(kVariable);
        }
    }
    WorkersSetting(const WorkersSetting&) = delete;
    WorkersSetting& operator=(const WorkersSetting&) = delete;

  private:
    static constexpr const char* kVariable = "IDEACRYPT_WORKERS";
    std::optional<std::string> previous_;
};

TEST_F(FileJob, EveryWorkerCountWritesTheSameFileAndReportsEveryChunkInOrder) {
    constexpr std::uint64_t kMiB = 1 << 20;
    const auto table = idea::encryptionTable(kKey);
    for (const std::uint64_t length : {kMiB + 1, 2 * kMiB, 2 * kMiB + 7, 4 * kMiB + 9}) {
        const Bytes plain = jobs_test::patternBytes(length, static_cast<std::uint32_t>(length));
        writeFile(folder / "plain", plain);
        const Bytes expected = jobs_test::transformByBlocks(plain, table);
        std::vector<std::uint64_t> chunkEnds;
        for (std::uint64_t end = kMiB; end < length + kMiB; end += kMiB) {
            chunkEnds.push_back(std::min(end, length));
        }
        for (const unsigned workers : {1u, 2u, 4u}) {
            SCOPED_TRACE(testing::Message() << length << " bytes, " << workers << " workers");
            const WorkersSetting setting(workers);
            RecordedEvents events;
            ASSERT_EQ(
                runAlone(jobs::encryptFile, folder / "plain", folder / "cipher", events).outcome,
                jobs::Outcome::done);
            EXPECT_EQ(readFile(folder / "cipher"), expected);
            EXPECT_EQ(events.progressDone, chunkEnds);
            EXPECT_EQ(events.total(), length);
            RecordedEvents back;
            ASSERT_EQ(
                runAlone(jobs::decryptFile, folder / "cipher", folder / "cipher", back).outcome,
                jobs::Outcome::done);
            EXPECT_EQ(readFile(folder / "cipher"), jobs_test::withZeroFill(plain));
            fs::remove(folder / "cipher");
        }
    }
    EXPECT_TRUE(folder.temporaryFiles().empty());
}

TEST_F(FileJob, AJobStoppedWhileSeveralWorkersWriteLeavesTheTargetAndNoTemporaryFile) {
    const Bytes old = jobs_test::patternBytes(10, 1);
    writeFile(folder / "in", jobs_test::patternBytes(6 * (1 << 20) + 3, 2));
    for (const unsigned workers : {2u, 4u}) {
        SCOPED_TRACE(workers);
        const WorkersSetting setting(workers);
        writeFile(folder / "old", old);
        RecordedEvents events;
        events.stopAfterChunks = 2;
        EXPECT_EQ(runAlone(jobs::encryptFile, folder / "in", folder / "old", events).outcome,
                  jobs::Outcome::interrupted);
        EXPECT_EQ(events.progressDone, (std::vector<std::uint64_t>{1 << 20, 2 << 20}));
        EXPECT_EQ(readFile(folder / "old"), old);
        EXPECT_TRUE(folder.temporaryFiles().empty());
    }
}

TEST_F(FileJob, AnInputThatShrinksWhileItIsReadIsReportedAndReplacesNothing) {
    // Workers read a regular file at the size it had when it was opened: when it ends
    // before that, the job fails instead of writing a shorter file.
    class ShrinkingEvents final : public jobs::JobEvents {
      public:
        explicit ShrinkingEvents(fs::path input) : input_(std::move(input)) {}
        void tableReady(const idea::SubkeyTable&) override {}
        bool mayReplaceOutput(const platform::OutputFile&) override { return true; }
        bool progress(std::uint64_t, std::uint64_t) override {
            fs::resize_file(input_, 100);
            return true;
        }

      private:
        fs::path input_;
    };
    const Bytes old = jobs_test::patternBytes(10, 1);
    writeFile(folder / "old", old);
    writeFile(folder / "in", jobs_test::patternBytes(4 * (1 << 20), 2));
    // One worker: the first chunk is reported before the next one is read.
    const WorkersSetting setting(1);
    ShrinkingEvents events(folder / "in");
    const jobs::JobResult result = jobs::encryptFile(
        jobs::FileJob{(folder / "in").string(), (folder / "old").string(), kKey}, events);
    EXPECT_EQ(result.outcome, jobs::Outcome::inputUnreadable);
    EXPECT_EQ(readFile(folder / "old"), old);
    EXPECT_TRUE(folder.temporaryFiles().empty());
}

}  // namespace
