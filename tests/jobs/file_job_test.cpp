// encryptFile and decryptFile run in process on real files in a scratch folder. Each test
// looks at what a job returns, what it told its events and in which order, and the files
// it leaves; what the dialogue or the command line make of that is their tests' business.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "jobs/file_job.h"
#include "scratch.h"
#include "test_key.h"

namespace {

namespace fs = std::filesystem;
using jobs::Outcome;
using platform::Step;
using test_support::Bytes;
using test_support::readFile;
using test_support::writeFile;

using test_support::kKey;
// The progress tests below expect one report for each kMiB of input, so lengths just under, at and
// over its multiples try the chunk boundaries.
constexpr std::uint64_t kMiB = 1 << 20;

// Records every event; answers the question with `replace` and asks to stop after
// `stopAfterChunks` progress reports (never when negative).
class RecordedEvents final : public jobs::JobEvents {
  public:
    bool replace = true;
    int stopAfterChunks = -1;
    // "table", "question" and "progress" in the order they came, a run of progress reports
    // as one.
    std::vector<std::string> events;
    // The output's name as each question gave it.
    std::vector<std::string> askedAbout;
    // Holds the count from each report, including those that `events` merges into one entry.
    std::vector<std::uint64_t> progressDone;

    void tableReady(const idea::SubkeyTable& table) override {
        events.push_back("table");
        // Kept as a copy, so that a test can compare it with the expected table after the job has
        // returned.
        table_ = table;
    }
    bool mayReplaceOutput(const platform::OutputFile& output) override {
        events.push_back("question");
        askedAbout.push_back(output.name());
        return replace;
    }
    bool progress(std::uint64_t done, std::uint64_t total) override {
        // Only a change of kind adds an entry, so the expected event lists stay the same whatever
        // the number of chunks.
        if (events.empty() || events.back() != "progress") {
            events.push_back("progress");
        }
        progressDone.push_back(done);
        total_ = total;
        // The current report is already in the list. With stopAfterChunks at 2, the first report
        // gives 1 < 2 and goes on; the second gives 2 < 2, which is false and asks the job to
        // stop.
        return stopAfterChunks < 0 || static_cast<int>(progressDone.size()) < stopAfterChunks;
    }
    const idea::SubkeyTable& table() const { return table_; }
    std::uint64_t total() const { return total_; }

  private:
    idea::SubkeyTable table_{};
    std::uint64_t total_ = 0;
};

RecordedEvents declining() {
    RecordedEvents events;
    events.replace = false;
    return events;
}

RecordedEvents stoppingAfter(int chunks) {
    RecordedEvents events;
    events.stopAfterChunks = chunks;
    return events;
}

// How a job ended and what it told on the way, as one value, so that a failed comparison
// shows all of it.
struct Told {
    Outcome outcome;
    Step step;
    int error;
    std::vector<std::string> events;
    // Compares every member, and the events as a sequence, so the same events in another order
    // count as a difference.
    bool operator==(const Told&) const = default;
};

const char* nameOf(Outcome outcome) {
    switch (outcome) {
        case Outcome::done:
            return "done";
        case Outcome::failed:
            return "failed";
        case Outcome::declined:
            return "declined";
        case Outcome::outputIsInput:
            return "outputIsInput";
        case Outcome::interrupted:
            return "interrupted";
        case Outcome::notWholeBlocks:
            return "notWholeBlocks";
    }
    // Reached only by a value outside the enumerators above. With no default label, a compiler
    // that checks switches over enums can point out an enumerator that has no case.
    return "?";
}

const char* nameOf(Step step) {
    switch (step) {
        case Step::missing:
            return "missing";
        case Step::find:
            return "find";
        case Step::open:
            return "open";
        case Step::read:
            return "read";
        case Step::memory:
            return "memory";
        case Step::place:
            return "place";
        case Step::foreign:
            return "foreign";
        case Step::create:
            return "create";
        case Step::write:
            return "write";
        case Step::flush:
            return "flush";
        case Step::carryOver:
            return "carryOver";
        case Step::changed:
            return "changed";
        case Step::replace:
            return "replace";
    }
    return "?";
}

// What a result that is no failure carries as its step.
constexpr Step kNoStep = Step::place;

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Told. A
// folder given as output prints on Linux as "failed/place/error 21: table".
void PrintTo(const Told& told, std::ostream* out) {
    *out << nameOf(told.outcome) << "/" << nameOf(told.step) << "/error " << told.error << ":";
    for (const auto& event : told.events) {
        *out << " " << event;
    }
}

// What a complete job tells: the table, the question where one is due, the progress.
const Told kDoneWithoutQuestion{Outcome::done, kNoStep, 0, {"table", "progress"}};
// The question comes after the table and before the first progress report, so an output is not
// written to before the answer is known.
const Told kDoneAfterQuestion{Outcome::done, kNoStep, 0, {"table", "question", "progress"}};

// encryptFile or decryptFile.
using JobFunction = jobs::JobResult (*)(const jobs::FileJob&, jobs::JobEvents&);

// One job run in process: its events and its result.
struct JobRun {
    RecordedEvents events;
    jobs::JobResult result;

    // The failure is read even when the job succeeded, so results that are no failure must carry
    // kNoStep and error 0 to compare equal.
    Told told() const {
        return {result.outcome, result.failure.step, result.failure.error, events.events};
    }
};

// The recorder is taken by value and handed back inside the JobRun, so each run starts from the
// state its caller set up and the caller's own object records nothing.
JobRun run(JobFunction job, const fs::path& input, const fs::path& output,
           RecordedEvents events = {}, unsigned workers = 1) {
    jobs::FileJob fileJob{input.string(), output.string(), kKey};
    fileJob.settings.workers = workers;
    // Built before the call because the job records into `ran.events`, the very object that is
    // returned.
    JobRun ran{std::move(events), {}};
    ran.result = job(fileJob, ran.events);
    return ran;
}

// The expected cipher text comes from a block-by-block helper, not from the chunk and worker code
// under test, so an error there cannot hide in both sides of a comparison.
Bytes encrypted(const Bytes& plain) {
    return test_support::transformByBlocks(plain, idea::encryptionTable(kKey));
}

class FileJob : public ::testing::Test {
  protected:
    // GoogleTest makes a new fixture object for each test, so no test sees files that another one
    // left.
    test_support::ScratchFolder folder;
};

TEST_F(FileJob, EveryLengthEncryptsBlockByBlockAndDecryptsBack) {
    for (const std::size_t length :
         {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{8}, std::size_t{9},
          std::size_t{4096 + 5}, kMiB - 1, kMiB, kMiB + 3, 3 * kMiB + 5}) {
        SCOPED_TRACE(length);
        // The length also serves as the seed, so the contents differ from one round to the next.
        const Bytes plain = test_support::patternBytes(length, static_cast<std::uint32_t>(length));
        writeFile(folder / "plain", plain);
        const JobRun encryption = run(jobs::encryptFile, folder / "plain", folder / "cipher");
        EXPECT_EQ(encryption.told(), kDoneWithoutQuestion);
        EXPECT_EQ(encryption.events.table().subkey, idea::encryptionTable(kKey).subkey);
        // This holds for length 0 too: an empty input still gives at least one report, whose count
        // is 0.
        ASSERT_FALSE(encryption.events.progressDone.empty());
        EXPECT_EQ(encryption.events.progressDone.back(), length);
        EXPECT_EQ(encryption.events.total(), length);
        const Bytes cipher = readFile(folder / "cipher");
        // Rounds up to whole 8-byte blocks: 9 gives 16 / 8 * 8 = 16, 8 gives 15 / 8 * 8 = 8, and 0
        // stays 0.
        EXPECT_EQ(cipher.size(), (length + 7) / 8 * 8);
        EXPECT_EQ(cipher, encrypted(plain));

        // Removes the result of the round before, as an existing output would bring a question and
        // break the comparison with kDoneWithoutQuestion. In the first round there is nothing to
        // remove, which is no error.
        fs::remove(folder / "back");
        const JobRun decryption = run(jobs::decryptFile, folder / "cipher", folder / "back");
        EXPECT_EQ(decryption.told(), kDoneWithoutQuestion);
        EXPECT_EQ(decryption.events.table().subkey, idea::decryptionTable(kKey).subkey);
        EXPECT_EQ(decryption.events.total(), cipher.size());
        // The plain length is not stored, so decryption gives back the zero fill as well: 9 bytes
        // return as 16.
        EXPECT_EQ(readFile(folder / "back"), test_support::withZeroFill(plain));
        // As with "back": the next encryption must find no output under this name.
        fs::remove(folder / "cipher");
    }
    EXPECT_TRUE(folder.temporaryFiles().empty());
}

TEST_F(FileJob, ADeclinedQuestionLeavesTheOutputAndItsTimesAlone) {
    const Bytes old = test_support::patternBytes(100, 9);
    writeFile(folder / "in", test_support::patternBytes(40, 1));
    writeFile(folder / "out", old);
    // A time well in the past, so that even a rewrite with the same bytes would show as a newer
    // one.
    const auto past = fs::file_time_type::clock::now() - std::chrono::hours(50);
    fs::last_write_time(folder / "out", past);
    for (const JobFunction job : {jobs::encryptFile, jobs::decryptFile}) {
        const JobRun declined = run(job, folder / "in", folder / "out", declining());
        EXPECT_EQ(declined.told(), (Told{Outcome::declined, kNoStep, 0, {"table", "question"}}));
        EXPECT_EQ(declined.events.askedAbout, std::vector<std::string>{(folder / "out").string()});
        EXPECT_EQ(readFile(folder / "out"), old);
        EXPECT_EQ(fs::last_write_time(folder / "out"), past);
    }
    EXPECT_TRUE(folder.temporaryFiles().empty());
}

TEST_F(FileJob, AReplacedFileKeepsItsPermissionBitsAndANewOneFollowsTheUmask) {
    writeFile(folder / "in", test_support::patternBytes(30, 1));
    writeFile(folder / "old", Bytes(5, 1));
    // The bits include execute permissions, which a file made with the usual mode 0666 does not
    // get under any umask. Finding them afterwards shows that they were carried over.
    fs::permissions(folder / "old", fs::perms(0741));
    const JobRun replacing = run(jobs::encryptFile, folder / "in", folder / "old");
    EXPECT_EQ(replacing.told(), kDoneAfterQuestion);
    EXPECT_EQ(replacing.events.askedAbout, std::vector<std::string>{(folder / "old").string()});
    EXPECT_EQ(static_cast<unsigned>(fs::status(folder / "old").permissions()), 0741u);

    // With this mask a new file gets 0666 & ~027 = 0640. The umask belongs to the whole process,
    // so it is put back right after the job, before any check.
    const mode_t previous = ::umask(027);
    const JobRun making = run(jobs::encryptFile, folder / "in", folder / "new");
    ::umask(previous);
    EXPECT_EQ(making.told(), kDoneWithoutQuestion);
    EXPECT_EQ(static_cast<unsigned>(fs::status(folder / "new").permissions()), 0640u);
    EXPECT_EQ(readFile(folder / "old"), readFile(folder / "new"));
    EXPECT_EQ(readFile(folder / "new"), encrypted(readFile(folder / "in")));
}

TEST_F(FileJob, TheSameNameReplacesTheInputWithoutAQuestion) {
    // Four chunks, the last of one byte: a job that wrote over its input while still reading it
    // would risk encrypting its own output.
    const Bytes plain = test_support::patternBytes(3 * kMiB + 1, 5);
    writeFile(folder / "data", plain);
    EXPECT_EQ(run(jobs::encryptFile, folder / "data", folder / "data").told(),
              kDoneWithoutQuestion);
    EXPECT_EQ(readFile(folder / "data"), encrypted(plain));
    EXPECT_TRUE(folder.temporaryFiles().empty());
}

TEST_F(FileJob, AHardLinkToTheInputIsAnotherNameAndYesIsSafe) {
    const Bytes plain = test_support::patternBytes(1000, 6);
    writeFile(folder / "data", plain);
    fs::create_hard_link(folder / "data", folder / "alias");
    const JobRun ran = run(jobs::encryptFile, folder / "data", folder / "alias");
    EXPECT_EQ(ran.told(), kDoneAfterQuestion);
    EXPECT_EQ(ran.events.askedAbout, std::vector<std::string>{(folder / "alias").string()});
    EXPECT_EQ(readFile(folder / "alias"), encrypted(plain));
    // Both names led to the same file before the job. The plain text is still here, so the output
    // was not written through the shared file: "alias" now names a new one.
    EXPECT_EQ(readFile(folder / "data"), plain);
}

TEST_F(FileJob, LinksAsOutputReplaceTheFileAtTheEndOfTheChain) {
    const Bytes plain = test_support::patternBytes(20, 7);
    writeFile(folder / "in", plain);
    fs::create_directory(folder / "sub");
    writeFile(folder / "sub" / "real", Bytes(3, 3));
    // The chain is first, then sub/middle, then sub/real. Each link is relative to the folder it
    // lies in, so resolving "real" against the top folder would miss the file.
    fs::create_symlink("sub/middle", folder / "first");
    fs::create_symlink("real", folder / "sub" / "middle");  // relative to sub/
    const JobRun throughLinks = run(jobs::encryptFile, folder / "in", folder / "first");
    EXPECT_EQ(throughLinks.told(), kDoneAfterQuestion);
    // The question is about the name as given, not where it leads.
    EXPECT_EQ(throughLinks.events.askedAbout,
              std::vector<std::string>{(folder / "first").string()});
    EXPECT_EQ(readFile(folder / "sub" / "real"), encrypted(plain));
    // Both links must survive. Putting the new file in place of "first" would leave sub/real with
    // its old bytes.
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder / "first")));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder / "sub" / "middle")));

    // A link to a file not yet made: no question, the file is made where the link points.
    fs::create_symlink("made-later", folder / "dangling");
    EXPECT_EQ(run(jobs::encryptFile, folder / "in", folder / "dangling").told(),
              kDoneWithoutQuestion);
    EXPECT_EQ(readFile(folder / "made-later"), encrypted(plain));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder / "dangling")));
    EXPECT_TRUE(folder.temporaryFiles().empty());
}

TEST_F(FileJob, AMissingInputOrADirectoryIsReportedBeforeAnythingElse) {
    fs::create_directory(folder / "dir");
    // The event list is empty: the input is checked before the table is handed out, and so before
    // a question could be asked.
    EXPECT_EQ(run(jobs::encryptFile, folder / "none", folder / "out").told(),
              (Told{Outcome::failed, Step::missing, ENOENT, {}}));
    // A folder exists, so the step is `find` and not `missing`, with EISDIR as the error.
    EXPECT_EQ(run(jobs::decryptFile, folder / "dir", folder / "out").told(),
              (Told{Outcome::failed, Step::find, EISDIR, {}}));
    EXPECT_FALSE(fs::exists(folder / "out"));
    EXPECT_TRUE(folder.temporaryFiles().empty());
}

TEST_F(FileJob, AnInputThatCannotBeReadStopsBeforeTheTable) {
    // Opening works, reading fails (address 0 of this process is not mapped), root or not.
    std::FILE* probe = std::fopen("/proc/self/mem", "rb");
    ASSERT_NE(probe, nullptr);
    char byte;
    // Checks first that such a read does fail on this system; if it succeeded, the test would show
    // nothing about the job.
    ASSERT_EQ(std::fread(&byte, 1, 1, probe), 0u);
    ASSERT_TRUE(std::ferror(probe));
    std::fclose(probe);

    writeFile(folder / "out", Bytes(9, 9));
    // No table and no question, although "out" exists: the failed read ends the job before either.
    EXPECT_EQ(run(jobs::encryptFile, "/proc/self/mem", folder / "out").told(),
              (Told{Outcome::failed, Step::read, EIO, {}}));
    EXPECT_EQ(readFile(folder / "out"), Bytes(9, 9));
    EXPECT_TRUE(folder.temporaryFiles().empty());
}

TEST_F(FileJob, AnOutputThatCannotBeMadeIsReportedAndLeavesNothing) {
    writeFile(folder / "in", test_support::patternBytes(20, 7));
    fs::create_directory(folder / "dir");
    // A file inside the folder shows afterwards that the folder given as output was neither
    // emptied nor replaced.
    writeFile(folder / "dir" / "inside", Bytes(1, 1));
    struct Case {
        fs::path output;
        int error;
    };
    // The three outputs are a folder, a name in a folder that does not exist, and a name below a
    // regular file. Each one fails after the table but before a question.
    for (const Case& c : {Case{folder / "dir", EISDIR}, Case{folder / "missing" / "out", ENOENT},
                          Case{folder / "in" / "out", ENOTDIR}}) {
        SCOPED_TRACE(c.output);
        EXPECT_EQ(run(jobs::encryptFile, folder / "in", c.output).told(),
                  (Told{Outcome::failed, Step::place, c.error, {"table"}}));
    }
    EXPECT_EQ(readFile(folder / "dir" / "inside"), Bytes(1, 1));
    // The job must not make the missing parent folder.
    EXPECT_FALSE(fs::exists(folder / "missing"));
    EXPECT_TRUE(folder.temporaryFiles().empty());
}

TEST_F(FileJob, APipeAsOutputIsWrittenDirectly) {
    const Bytes plain = test_support::patternBytes(kMiB * 2 + 3, 8);
    writeFile(folder / "in", plain);
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
    Bytes received;
    // The reader needs a thread of its own: opening a pipe for writing waits for a reader, and
    // more than 2 MiB does not fit into the pipe at once.
    std::thread reader([&] { received = readFile(folder / "pipe"); });
    const JobRun ran = run(jobs::encryptFile, folder / "in", folder / "pipe");
    // Should the job not have opened the pipe, this lets the reader see its end.
    const int unblock = ::open((folder / "pipe").c_str(), O_WRONLY | O_NONBLOCK);
    // When the reader has already finished, a non-blocking open for writing fails at once instead
    // of waiting, so -1 is the usual outcome here.
    if (unblock >= 0) {
        ::close(unblock);
    }
    // Must come before `received` is looked at, since the thread writes to it until it ends.
    reader.join();
    EXPECT_EQ(ran.told(), kDoneAfterQuestion);
    EXPECT_EQ(ran.events.askedAbout, std::vector<std::string>{(folder / "pipe").string()});
    EXPECT_EQ(received, encrypted(plain));
    // The pipe itself is still there: a regular file was not put in its place, as happens with
    // other outputs.
    EXPECT_TRUE(fs::is_fifo(folder / "pipe"));
    EXPECT_TRUE(folder.temporaryFiles().empty());
}

TEST_F(FileJob, APipeWhoseReaderGoesAwayIsAFailedWriteNotTheEnd) {
    // Like a full disk: a result, and the process goes on (no SIGPIPE ends it). A chunk is
    // larger than a pipe holds, so the first write cannot complete.
    writeFile(folder / "in", test_support::patternBytes(3 * kMiB, 8));
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
    std::thread reader([&] {
        // This open waits until the job opens its end, so the reader leaves only once the job
        // holds the pipe.
        const int fd = ::open((folder / "pipe").c_str(), O_RDONLY);
        if (fd >= 0) {
            ::close(fd);  // gone without reading a byte
        }
    });
    const JobRun ran = run(jobs::encryptFile, folder / "in", folder / "pipe");
    reader.join();
    // There is no "progress", because the first chunk was never written in full.
    EXPECT_EQ(ran.told(), (Told{Outcome::failed, Step::write, EPIPE, {"table", "question"}}));
    EXPECT_TRUE(fs::is_fifo(folder / "pipe"));
    EXPECT_TRUE(folder.temporaryFiles().empty());
}

TEST_F(FileJob, ALongNameStillGetsATemporaryFileBesideIt) {
    // Linux file systems commonly allow 255 bytes in a name, so a temporary name made by adding
    // more than 5 characters to this one could not be created.
    const std::string name(250, 'n');
    writeFile(folder / "in", test_support::patternBytes(20, 7));
    writeFile(folder / name, Bytes(2, 2));
    const JobRun ran = run(jobs::encryptFile, folder / "in", folder / name);
    EXPECT_EQ(ran.told(), kDoneAfterQuestion);
    EXPECT_EQ(ran.events.askedAbout, std::vector<std::string>{(folder / name).string()});
    EXPECT_EQ(readFile(folder / name), encrypted(readFile(folder / "in")));
    EXPECT_TRUE(folder.temporaryFiles().empty());
}

// --- What a job tells, in which order, and what it returns ----------------------------------

TEST_F(FileJob, AJobTellsItsStepsInOrderAndReturnsHowItEnded) {
    // Each case in a folder of its own, made the same way: "in" (two chunks and a bit),
    // "old" (an existing output) and "dir"; nothing a case leaves reaches another.
    const auto prepare = [](const test_support::ScratchFolder& caseFolder) {
        writeFile(caseFolder / "in", test_support::patternBytes(2 * kMiB + 5, 3));
        writeFile(caseFolder / "old", Bytes(4, 4));
        fs::create_directory(caseFolder / "dir");
    };
    struct Case {
        const char* what;
        JobFunction job;
        const char* input;
        const char* output;
        bool replace;
        Told told;
    };
    const std::vector<Case> cases = {
        {"new output", jobs::encryptFile, "in", "new", true, kDoneWithoutQuestion},
        {"existing output, yes", jobs::decryptFile, "in", "old", true, kDoneAfterQuestion},
        {"existing output, no",
         jobs::encryptFile,
         "in",
         "old",
         false,
         {Outcome::declined, kNoStep, 0, {"table", "question"}}},
        {"missing input",
         jobs::encryptFile,
         "none",
         "x",
         true,
         {Outcome::failed, Step::missing, ENOENT, {}}},
        {"folder as output",
         jobs::encryptFile,
         "in",
         "dir",
         true,
         {Outcome::failed, Step::place, EISDIR, {"table"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const test_support::ScratchFolder caseFolder;
        prepare(caseFolder);
        // A fresh recorder for each case, so that events do not run on from one case to the next.
        // Its answer matters only where the output exists.
        RecordedEvents events;
        events.replace = c.replace;
        EXPECT_EQ(run(c.job, caseFolder / c.input, caseFolder / c.output, events).told(), c.told);
        EXPECT_TRUE(caseFolder.temporaryFiles().empty());
    }

    // The table handed out is the one the job used; progress counts the input's bytes.
    prepare(folder);
    const JobRun ran = run(jobs::decryptFile, folder / "in", folder / "back");
    ASSERT_EQ(ran.result.outcome, Outcome::done);
    EXPECT_EQ(ran.events.table().subkey, idea::decryptionTable(kKey).subkey);
    // Decryption counts the bytes as they are in the input, so the last report ends at 2 * kMiB +
    // 5 although that is not a multiple of 8.
    EXPECT_EQ(ran.events.progressDone, (std::vector<std::uint64_t>{kMiB, 2 * kMiB, 2 * kMiB + 5}));
    EXPECT_EQ(ran.events.total(), 2 * kMiB + 5);
    EXPECT_TRUE(folder.temporaryFiles().empty());
}

TEST_F(FileJob, AJobStoppedThroughItsProgressLeavesTheTargetAndNoTemporaryFile) {
    const Bytes old = test_support::patternBytes(10, 1);
    writeFile(folder / "in", test_support::patternBytes(3 * kMiB, 2));
    writeFile(folder / "old", old);
    // The input has three chunks, so a stop at the second report leaves the output incomplete and
    // it must not replace "old".
    const JobRun stopped = run(jobs::encryptFile, folder / "in", folder / "old", stoppingAfter(2));
    EXPECT_EQ(stopped.told(),
              (Told{Outcome::interrupted, kNoStep, 0, {"table", "question", "progress"}}));
    EXPECT_EQ(stopped.events.progressDone, (std::vector<std::uint64_t>{kMiB, 2 * kMiB}));
    EXPECT_EQ(readFile(folder / "old"), old);
    EXPECT_TRUE(folder.temporaryFiles().empty());

    // Stopped while making a new file: nothing is left of it.
    EXPECT_EQ(
        run(jobs::encryptFile, folder / "in", folder / "fresh", stoppingAfter(1)).result.outcome,
        Outcome::interrupted);
    EXPECT_FALSE(fs::exists(folder / "fresh"));
    EXPECT_TRUE(folder.temporaryFiles().empty());
}

// --- Several workers: the same file, the same reports, the same promises ---------------

TEST_F(FileJob, EveryWorkerCountWritesTheSameFileAndReportsEveryChunkInOrder) {
    // The lengths give a last chunk of one byte, a full last chunk, and short ones after two and
    // after four full chunks.
    for (const std::uint64_t length : {kMiB + 1, 2 * kMiB, 2 * kMiB + 7, 4 * kMiB + 9}) {
        const Bytes plain = test_support::patternBytes(length, static_cast<std::uint32_t>(length));
        writeFile(folder / "plain", plain);
        const Bytes expected = encrypted(plain);
        std::vector<std::uint64_t> chunkEnds;
        // Lists the count expected after each chunk. For 2 * kMiB + 7 the ends are kMiB, 2 * kMiB
        // and 3 * kMiB, the last cut to the length. For exactly 2 * kMiB the loop stops after two,
        // so no empty chunk is reported.
        for (std::uint64_t end = kMiB; end < length + kMiB; end += kMiB) {
            chunkEnds.push_back(std::min(end, length));
        }
        // Four workers are more than the two chunks of the shorter inputs can occupy, so idle
        // workers are tried as well.
        for (const unsigned workers : {1u, 2u, 4u}) {
            SCOPED_TRACE(testing::Message() << length << " bytes, " << workers << " workers");
            const JobRun encryption =
                run(jobs::encryptFile, folder / "plain", folder / "cipher", {}, workers);
            EXPECT_EQ(encryption.told(), kDoneWithoutQuestion);
            EXPECT_EQ(readFile(folder / "cipher"), expected);
            // Workers may finish out of order, but the reports must still come in file order, one
            // for each chunk.
            EXPECT_EQ(encryption.events.progressDone, chunkEnds);
            EXPECT_EQ(encryption.events.total(), length);
            // Input and output are the same file here, so several workers also have to leave the
            // input readable until the job is done.
            EXPECT_EQ(
                run(jobs::decryptFile, folder / "cipher", folder / "cipher", {}, workers).told(),
                kDoneWithoutQuestion);
            EXPECT_EQ(readFile(folder / "cipher"), test_support::withZeroFill(plain));
            fs::remove(folder / "cipher");
        }
    }
    EXPECT_TRUE(folder.temporaryFiles().empty());
}

TEST_F(FileJob, AJobStoppedWhileSeveralWorkersWriteLeavesTheTargetAndNoTemporaryFile) {
    const Bytes old = test_support::patternBytes(10, 1);
    // Seven chunks, so there is work left for either number of workers when the second report asks
    // to stop.
    writeFile(folder / "in", test_support::patternBytes(6 * kMiB + 3, 2));
    for (const unsigned workers : {2u, 4u}) {
        SCOPED_TRACE(workers);
        writeFile(folder / "old", old);
        const JobRun stopped =
            run(jobs::encryptFile, folder / "in", folder / "old", stoppingAfter(2), workers);
        EXPECT_EQ(stopped.result.outcome, Outcome::interrupted);
        // Exactly two reports: chunks that other workers had in hand at the stop are not reported
        // afterwards.
        EXPECT_EQ(stopped.events.progressDone, (std::vector<std::uint64_t>{kMiB, 2 * kMiB}));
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
        // Agrees to the replacement, so that the job gets past the question and as far as reading
        // the chunks.
        bool mayReplaceOutput(const platform::OutputFile&) override { return true; }
        bool progress(std::uint64_t, std::uint64_t) override {
            // Cuts the input during the first report. The other three chunks then lie beyond its
            // end, while the job still expects the 4 MiB it found at opening.
            fs::resize_file(input_, 100);
            return true;
        }

      private:
        fs::path input_;
    };
    const Bytes old = test_support::patternBytes(10, 1);
    writeFile(folder / "old", old);
    writeFile(folder / "in", test_support::patternBytes(4 * kMiB, 2));
    // One worker (the job's default): the first chunk is reported before the next one is
    // read.
    ShrinkingEvents events(folder / "in");
    // Called directly because run() accepts only a RecordedEvents.
    const jobs::JobResult result = jobs::encryptFile(
        jobs::FileJob{(folder / "in").string(), (folder / "old").string(), kKey}, events);
    EXPECT_EQ(result.outcome, Outcome::failed);
    // The shortfall counts as a failed read, not as an early end of the input, and "old" therefore
    // keeps its bytes.
    EXPECT_EQ(result.failure.step, Step::read);
    EXPECT_EQ(readFile(folder / "old"), old);
    EXPECT_TRUE(folder.temporaryFiles().empty());
}

}  // namespace
