// The whole program run with arguments, as a script runs it: a table of jobs that must
// work and of jobs and usage errors that must fail, each with its exit status and its line
// on standard error; on every failure the folder is exactly as it was.
#include <gtest/gtest.h>

#include <csignal>
#include <set>

#include <sys/stat.h>
#include <unistd.h>

#include "child_process.h"
#include "cipher/idea.h"
#include "cipher/kernels.h"
#include "folder_snapshot.h"
#include "scratch.h"
#include "test_key.h"

namespace {

namespace fs = std::filesystem;
using test_support::Bytes;
using test_support::Input;
using test_support::Output;
using test_support::readFile;
using test_support::RunOptions;
using test_support::runProgram;
using test_support::RunResult;
using test_support::snapshotOf;
using test_support::Stream;
using test_support::writeFile;
using Words = std::vector<std::string>;

using test_support::kKey;

// Copies byte for byte with no terminator, so zero bytes and bytes above 0x7f pass through
// unchanged.
Bytes bytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// The reverse of bytesOf. It is needed because a child's standard input and output are held as
// strings while files are read as Bytes.
std::string textOf(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Works out in the test's own process what the child must have written, using the cipher library
// directly with kKey, the key that good.key holds. The tests compare whole files against it, so a
// wrong length fails as well as a wrong byte.
Bytes encrypted(const Bytes& plain) {
    return test_support::transformByBlocks(plain, idea::encryptionTable(kKey));
}

// The decrypting counterpart of encrypted(). Its callers pass whole blocks, since the program
// refuses to decrypt anything else.
Bytes decrypted(const Bytes& cipher) {
    return test_support::transformByBlocks(cipher, idea::decryptionTable(kKey));
}

// What every case starts from: a key file, a key file with four bytes more, a key file one
// byte short, an input (not a whole number of blocks), an input to decrypt (whole blocks),
// an existing file, a second name of each input (a hard link) and a folder.
struct Fixture {
    // The members are initialised before the constructor's body runs, so the contents below are
    // ready when they are written to disk. They also stay in memory as the reference after a job
    // has replaced the file itself.
    test_support::ScratchFolder folder;
    // 20005 is 2500 blocks of 8 bytes and 5 bytes more, so encrypting it passes through the
    // filling of a last, partial block.
    Bytes plain = test_support::patternBytes(20005, 7);
    // 20000 is exactly 2500 blocks, which decryption requires.
    Bytes blocks = test_support::patternBytes(20000, 8);
    // Short and unlike any cipher output here, so a replaced, emptied or partly written file shows
    // up in a snapshot.
    Bytes existing = bytesOf("old contents\n");

    Fixture() {
        writeFile(folder / "good.key", Bytes(kKey.begin(), kKey.end()));
        Bytes longKey(kKey.size() + 4, 0xee);
        std::copy(kKey.begin(), kKey.end(), longKey.begin());
        writeFile(folder / "long.key", longKey);
        // 15 bytes, one below the 16 the cipher's key needs: the nearest size that must be refused
        // as too short.
        writeFile(folder / "short.key", Bytes(kKey.begin(), kKey.end() - 1));
        writeFile(folder / "plain", plain);
        writeFile(folder / "blocks", blocks);
        writeFile(folder / "existing", existing);
        // A hard link is the same file under another name. Comparing names cannot find that out,
        // so the rows that use the links require the program to compare the files themselves.
        fs::create_hard_link(folder / "plain", folder / "plain.link");
        fs::create_hard_link(folder / "blocks", folder / "blocks.link");
        // Serves two purposes: a folder given where a file is expected, and the place for an
        // output below the working folder (sub/out).
        fs::create_directory(folder / "sub");
    }
};

// One row of the failure table. Standard output has no field because the loop requires it to be
// empty for every row.
struct Failure {
    Words words;
    // 1 when the command line was understood but the job could not be done, 2 when the command
    // line itself is wrong.
    int status;
    std::string errors;  // the whole of standard error, in UTF-8
};

// The whole error text is compared, not a part of it, so a changed word, a second line or a
// missing line end fails the row.
TEST(CommandLine, EachFailureHasItsStatusAndLineAndLeavesEveryFileAsItWas) {
    // The tail of the usage errors, the rows with status 2. The rows with status 1 must end
    // without it.
    const std::string hint = " (usage: ideacrypt --help)\n";
    // Near-identical rows pin down which check answers first. Writing plain to existing says the
    // output exists, while plain to ./plain or to its link says that both are one file, although
    // that output exists too. Writing to sub gives the same line with -f and without, since force
    // does not turn a folder into a file. /dev/full needs no -f, so its row gets as far as the
    // write and fails there.
    const std::vector<Failure> cases = {
        {{"encrypt", "-k", "missing.key", "plain", "out"},
         1,
         "ideacrypt: Cannot open the key file: missing.key (No such file or directory)\n"},
        {{"decrypt", "-k", "short.key", "plain", "out"},
         1,
         "ideacrypt: Cannot read the key file: short.key (the file holds fewer than 16 bytes)\n"},
        {{"encrypt", "-k", "sub", "plain", "out"},
         1,
         "ideacrypt: Cannot open the key file: sub (Is a directory)\n"},
        {{"encrypt", "-k", "good.key", "nothing", "out"},
         1,
         "ideacrypt: Input file not found: nothing (No such file or directory)\n"},
        // Control bytes of a name show as "?": no escape sequence reaches the terminal.
        {{"encrypt", "-k", "good.key", "in\x1b[2Jput\r", "out"},
         1,
         "ideacrypt: Input file not found: in?[2Jput? (No such file or directory)\n"},
        {{"encrypt", "-\x07", "-k", "good.key", "plain", "out"},
         2,
         "ideacrypt: Unknown option: -?" + hint},
        {{"encrypt", "-k", "good.key", "sub", "out"},
         1,
         "ideacrypt: Cannot open the input file: sub (Is a directory)\n"},
        {{"encrypt", "-k", "good.key", "plain", "existing"},
         1,
         "ideacrypt: The output file exists (to replace it: -f): existing\n"},
        {{"decrypt", "-k", "good.key", "blocks", "existing"},
         1,
         "ideacrypt: The output file exists (to replace it: -f): existing\n"},
        {{"encrypt", "-k", "good.key", "plain", "plain"},
         1,
         "ideacrypt: The input and the output are one file (to replace it: -f): plain\n"},
        {{"decrypt", "-k", "good.key", "blocks", "blocks.link"},
         1,
         "ideacrypt: The input and the output are one file (to replace it: -f): blocks.link\n"},
        {{"encrypt", "-k", "good.key", "./plain", "plain"},
         1,
         "ideacrypt: The input and the output are one file (to replace it: -f): plain\n"},
        {{"encrypt", "-k", "good.key", "plain", "sub"},
         1,
         "ideacrypt: Cannot write the output file: sub (Is a directory)\n"},
        {{"encrypt", "-f", "-k", "good.key", "plain", "sub"},
         1,
         "ideacrypt: Cannot write the output file: sub (Is a directory)\n"},
        {{"encrypt", "-k", "good.key", "plain", "nowhere/out"},
         1,
         "ideacrypt: Cannot write the output file: nowhere/out (No such file or "
         "directory)\n"},
        {{"encrypt", "-k", "good.key", "plain", "/dev/full"},
         1,
         "ideacrypt: Cannot write the output file: /dev/full (No space left on device)\n"},
        {{"genkey", "existing"},
         1,
         "ideacrypt: The key file exists (to replace it: -f): existing\n"},
        {{"genkey", "plain.link"},
         1,
         "ideacrypt: The key file exists (to replace it: -f): plain.link\n"},
        {{"genkey", "-f", "sub"},
         1,
         "ideacrypt: Cannot save the key to the file: sub (Is a directory)\n"},
        {{"encrypt"}, 2, "ideacrypt: No key file given: -k KEY" + hint},
        {{"encrypt", "plain", "out"}, 2, "ideacrypt: No key file given: -k KEY" + hint},
        {{"encrypt", "-q", "-k", "good.key", "plain", "out"},
         2,
         "ideacrypt: Unknown option: -q" + hint},
        {{"encrypt", "-k", "good.key", "plain", "out", "more"},
         2,
         "ideacrypt: File names: 3, at most: 2" + hint},
        {{"decrypt", "plain", "out", "-k"}, 2, "ideacrypt: The option needs a value: -k" + hint},
        {{"encrypt", "-k", "good.key", "-k", "good.key", "plain", "out"},
         2,
         "ideacrypt: The option is given twice: -k" + hint},
        {{"genkey", "-k", "good.key", "new.key"},
         2,
         "ideacrypt: The option is not for this command: -k" + hint},
        {{"genkey"}, 2, "ideacrypt: File names: 0, needed: 1" + hint},
        {{"genkey", "-"}, 2, "ideacrypt: A key is kept only in a file, not in a stream: -" + hint},
        {{"shred", "plain"}, 2, "ideacrypt: Unknown command: shred" + hint},
        {{"--version", "plain"}, 2, "ideacrypt: Unexpected argument: plain" + hint},
    };
    // A fresh fixture for each row keeps what one job leaves from reaching the next, so rows can
    // be added or reordered freely.
    for (const auto& c : cases) {
        // Puts the row's arguments into any failure message below; without it, all rows would
        // report the same source lines.
        SCOPED_TRACE(testing::PrintToString(c.words));
        Fixture fixture;
        // Must be taken after the fixture has written its files and before the program starts.
        const auto before = snapshotOf(fixture.folder.path());
        // The scratch folder is the child's working folder, so the short names in a row resolve
        // there and come back in the messages without a path that differs from run to run.
        const RunResult run = runProgram(fixture.folder.path(), c.words);
        // A child ended by a signal has no exit status to compare, so the test stops here rather
        // than judge the row by a number with another meaning.
        ASSERT_TRUE(run.exited);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.errors, c.errors);
        // Errors belong on standard error alone; a script that captures standard output must get
        // nothing from a failed job.
        EXPECT_EQ(run.output, "");
        // Compares the whole folder, so a leftover temporary file or a half-made "out" fails the
        // row just as a changed input does.
        EXPECT_EQ(snapshotOf(fixture.folder.path()), before);
    }
}

// A job that must work: the file it writes, what that file must hold, and the warning it
// gives, if any.
struct Success {
    Words words;
    // Relative to the scratch folder. It serves both as the path to read and as the key in the
    // snapshots, so it must be spelled as the snapshot spells it, as in "sub/out".
    std::string target;
    // A function rather than ready bytes, because the table is built before the fixture whose
    // contents the result depends on.
    Bytes (*expected)(const Fixture&);
    // Empty unless a row sets it, so a row that leaves it out demands a silent job.
    std::string errors{};
};

TEST(CommandLine, EachJobWritesItsTargetAndNothingElse) {
    // Neither lambda captures anything, which is what lets both convert to the plain function
    // pointer in Success.
    const auto encryptedPlain = [](const Fixture& f) { return encrypted(f.plain); };
    const auto decryptedBlocks = [](const Fixture& f) { return decrypted(f.blocks); };
    // The rows vary the spelling (-k, --key with a separate value, --key=, options after the
    // names) and the target: a new file, one in a subfolder, an existing one, the input itself and
    // its other name. The spelling must not change the result, so the rows share two expected
    // contents.
    const std::vector<Success> cases = {
        {{"encrypt", "-k", "good.key", "plain", "out"}, "out", encryptedPlain},
        {{"decrypt", "-k", "good.key", "blocks", "out"}, "out", decryptedBlocks},
        {{"encrypt", "plain", "out", "--key", "good.key"}, "out", encryptedPlain},
        {{"encrypt", "--key=good.key", "plain", "sub/out"}, "sub/out", encryptedPlain},
        {{"encrypt", "-f", "-k", "good.key", "plain", "existing"}, "existing", encryptedPlain},
        {{"decrypt", "-k", "good.key", "blocks", "existing", "--force"},
         "existing",
         decryptedBlocks},
        {{"encrypt", "--force", "-k", "good.key", "plain", "plain"}, "plain", encryptedPlain},
        // A named output is replaced through a temporary file, so the hard link gets the
        // new content as a file of its own and the input keeps its own.
        {{"encrypt", "-f", "-k", "good.key", "plain", "plain.link"}, "plain.link", encryptedPlain},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.words));
        Fixture fixture;
        // Taken before the run. Despite the target being among its entries at times, it becomes
        // the expected state once the target is erased below.
        auto expected = snapshotOf(fixture.folder.path());
        const RunResult run = runProgram(fixture.folder.path(), c.words);
        ASSERT_TRUE(run.exited);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.errors, c.errors);
        EXPECT_EQ(run.output, "");
        const Bytes written = readFile(fixture.folder / c.target);
        // The expected bytes come from the fixture's memory, not from its files. That matters for
        // the row that encrypts plain onto itself, where the original is no longer on disk.
        EXPECT_EQ(written, c.expected(fixture));
        // Everything else is as it was; the target alone is new or changed.
        auto after = snapshotOf(fixture.folder.path());
        // Both maps lose the target. For a new file the second erase finds nothing and does
        // nothing. For plain.link the entry "plain" stays in both maps, which proves that the
        // input did not change through its other name.
        after.erase(c.target);
        expected.erase(c.target);
        EXPECT_EQ(after, expected);
    }
}

TEST(CommandLine, AStoppedJobsLeftoverAtTheNameIsRemovedWithOneLine) {
    Fixture fixture;
    // What `kill -9` leaves of a job: its hidden folder, the user's alone, with the partial
    // file in it; one for another name beside it.
    const auto leaveBehind = [&](const std::string& folder, const std::string& name) {
        // The folder name is built from the output's: a dot, the name, ".ideacrypt-", six
        // characters and ".tmp". The program finds leftovers by this form, so the names below must
        // keep to it.
        fs::create_directory(fixture.folder / folder);
        // create_directory applies the umask to its default mode, so the mode is set outright to
        // make the folder the user's alone, whatever the umask.
        fs::permissions(fixture.folder / folder, fs::perms::owner_all, fs::perm_options::replace);
        writeFile(fixture.folder / folder / name, Bytes(4096, 1));
    };
    // This one belongs to the name the job below writes, so it must go.
    leaveBehind(".out.ideacrypt-Ab3dE9.tmp", "out");
    // The same form for a different output name. A job for "out" has no business with it, and it
    // must still be there afterwards.
    leaveBehind(".other.ideacrypt-Zz9yX8.tmp", "other");
    const RunResult run =
        runProgram(fixture.folder.path(), {"encrypt", "-k", "good.key", "plain", "out"});
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.status, 0);
    // The exact text also shows that the other leftover is passed over in silence.
    EXPECT_EQ(run.errors, "ideacrypt: Removed the partial file a stopped job had left for: out\n");
    EXPECT_FALSE(fs::exists(fixture.folder / ".out.ideacrypt-Ab3dE9.tmp"));
    // Looks for the file inside, not just the folder, so emptying the folder would fail as well.
    EXPECT_TRUE(fs::exists(fixture.folder / ".other.ideacrypt-Zz9yX8.tmp" / "other"));
    // Clearing up must not disturb the job itself: the output is complete, not the 4096 bytes that
    // were left behind.
    EXPECT_EQ(readFile(fixture.folder / "out"), encrypted(fixture.plain));
}

TEST(CommandLine, EncryptThenDecryptGivesTheFileBackWithItsZeroFill) {
    test_support::ScratchFolder folder;
    writeFile(folder / "k", Bytes(kKey.begin(), kKey.end()));
    // The lengths sit on both sides of a block edge (7, 8, 9), at nothing at all, and at sizes
    // that end in a partial block after 4 KiB and after 3 MiB. With 9 bytes the encrypted file
    // holds two blocks, and decrypting gives 16 bytes, the last seven of them zero.
    for (const std::size_t length : {0u, 1u, 7u, 8u, 9u, 4096u + 5u, (3u << 20) + 5u}) {
        SCOPED_TRACE(length);
        // The length is also the pattern's seed, so the rounds do not share one pattern and output
        // left from an earlier round would not pass for this one's.
        const Bytes plain = test_support::patternBytes(length, static_cast<std::uint32_t>(length));
        writeFile(folder / "p", plain);
        // The files c and d remain from the round before, so without -f every round after the
        // first would be refused.
        const RunResult there = runProgram(folder.path(), {"encrypt", "-f", "-k", "k", "p", "c"});
        const RunResult back = runProgram(folder.path(), {"decrypt", "-f", "-k", "k", "c", "d"});
        EXPECT_EQ(there.status, 0);
        EXPECT_EQ(back.status, 0);
        EXPECT_EQ(readFile(folder / "c"), encrypted(plain));
        EXPECT_EQ(readFile(folder / "d"), test_support::withZeroFill(plain));
    }
}

TEST(CommandLine, DashReadsStandardInputAndWritesStandardOutputThroughPipes) {
    Fixture fixture;
    // Over three chunks, so that the pipe delivers them in pieces.
    const Bytes plain = test_support::patternBytes((3u << 20) + 5u, 11);
    RunOptions through;
    // Given as a string, the input reaches the child through a pipe, which has no size to ask for
    // and cannot be read at offsets.
    through.input = textOf(plain);
    const RunResult there =
        runProgram(fixture.folder.path(), {"encrypt", "-k", "good.key", "-", "-"}, through);
    EXPECT_EQ(there.status, 0);
    EXPECT_EQ(there.errors, "");
    // The cipher bytes and nothing else: a message or line end mixed into standard output would
    // corrupt the data.
    EXPECT_EQ(bytesOf(there.output), encrypted(plain));

    // The encrypted stream is 3145736 bytes, the input's 3145733 filled up to a whole block, so
    // decryption accepts it.
    through.input = there.output;
    const RunResult back =
        runProgram(fixture.folder.path(), {"decrypt", "-k", "good.key", "-", "-"}, through);
    EXPECT_EQ(back.status, 0);
    EXPECT_EQ(back.errors, "");
    EXPECT_EQ(bytesOf(back.output), test_support::withZeroFill(plain));

    // One side a stream, the other a file.
    const RunResult toFile =
        runProgram(fixture.folder.path(), {"encrypt", "-k", "good.key", "-", "out"}, through);
    EXPECT_EQ(toFile.status, 0);
    EXPECT_EQ(toFile.output, "");
    // The options still carry the encrypted stream from above, so this file holds the data
    // encrypted twice.
    EXPECT_EQ(readFile(fixture.folder / "out"), encrypted(bytesOf(there.output)));
    const RunResult fromFile =
        runProgram(fixture.folder.path(), {"encrypt", "-k", "good.key", "plain", "-"});
    EXPECT_EQ(fromFile.status, 0);
    EXPECT_EQ(bytesOf(fromFile.output), encrypted(fixture.plain));
}

// One row for the two tests below that change the child's surroundings instead of its arguments.
// Both expect status 1, so it has no status field.
struct StreamFailure {
    // Names the row in failure messages; the words alone would not do, since several rows differ
    // only in their options.
    const char* what;
    Words words;
    RunOptions options;
    std::string errors;
};

TEST(CommandLine, StandardStreamsThatCannotTakeTheJobFailWithTheFileUntouched) {
    // The SIGPIPE row has the signal ignored because otherwise it would end the program before it
    // could report the failed write. In the two rows that append to the input, -f is given and
    // must not help: output added to the file being read would feed the job its own results. The
    // designated initialisers have to follow the order of RunOptions' fields.
    const std::vector<StreamFailure> cases = {
        {"standard output is a terminal",
         {"encrypt", "-k", "good.key", "plain", "-"},
         {.output = Stream::terminal},
         "ideacrypt: Data is not written to a terminal (to write it there: -o -): standard "
         "output\n"},
        {"the reader of standard output has gone, SIGPIPE ignored from the start",
         {"encrypt", "-k", "good.key", "plain", "-"},
         {.output = Stream::closedPipe, .ignoredSignals = {SIGPIPE}},
         "ideacrypt: Cannot write the output file: standard output (Broken pipe)\n"},
        {"standard output is a full device",
         {"decrypt", "-k", "good.key", "blocks", "-"},
         {.output = Output::appendedTo("/dev/full")},
         "ideacrypt: Cannot write the output file: standard output (No space left on "
         "device)\n"},
        {"standard output appends to the input",
         {"encrypt", "-f", "-k", "good.key", "plain", "-"},
         {.output = Output::appendedTo("plain")},
         "ideacrypt: Standard output leads into the input file: plain\n"},
        {"standard output appends to standard input's file",
         {"encrypt", "-f", "-k", "good.key", "-", "-"},
         {.input = Input::file("plain"), .output = Output::appendedTo("plain")},
         "ideacrypt: Standard output leads into the input file: standard input\n"},
        {"standard input is the output, without --force",
         {"encrypt", "-k", "good.key", "-", "plain"},
         {.input = Input::file("plain")},
         "ideacrypt: The input and the output are one file (to replace it: -f): plain\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture fixture;
        // Files the streams are opened on lie in the case's folder, where the program runs.
        const auto before = snapshotOf(fixture.folder.path());
        const RunResult run = runProgram(fixture.folder.path(), c.words, c.options);
        ASSERT_TRUE(run.exited);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.errors, c.errors);
        // In the terminal row this is what the terminal received, so not even a first block may be
        // shown before the refusal.
        EXPECT_EQ(run.output, "");
        // For the rows that append to plain, this proves that not one byte was added to it.
        EXPECT_EQ(snapshotOf(fixture.folder.path()), before);
    }
}

// A file-size limit (ulimit -f) the output or the key file would pass: the write fails,
// the signal it raises (which starts at its default) ends nothing, and the job fails with
// its line, leaving no pending file and the name holding what it held.
TEST(CommandLine, AFileSizeLimitFailsTheJobAndLeavesEveryFileAsItWas) {
    // Below a key file's 16 bytes; inside the 20005-byte output.
    const test_support::Limits keyLimit{.fileSize = 8};
    // A write that crosses the limit is cut short there, and the next one fails with "File too
    // large". Part of the output can therefore exist by then, and the job has to clear it away.
    const test_support::Limits outputLimit{.fileSize = 4096};
    // Each kind of file is tried as a new name and as a replacement. The new name must not appear
    // at all, and the replaced one must keep its old contents even though -f allowed it to go.
    const std::vector<StreamFailure> cases = {
        {"a new key file",
         {"genkey", "new.key"},
         {.limits = keyLimit},
         "ideacrypt: Cannot save the key to the file: new.key (File too large)\n"},
        {"a key file replaced",
         {"genkey", "-f", "existing"},
         {.limits = keyLimit},
         "ideacrypt: Cannot save the key to the file: existing (File too large)\n"},
        {"a new output",
         {"encrypt", "-k", "good.key", "plain", "out"},
         {.limits = outputLimit},
         "ideacrypt: Cannot write the output file: out (File too large)\n"},
        {"an output replaced",
         {"encrypt", "-f", "-k", "good.key", "plain", "existing"},
         {.limits = outputLimit},
         "ideacrypt: Cannot write the output file: existing (File too large)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture fixture;
        const auto before = snapshotOf(fixture.folder.path());
        const RunResult run = runProgram(fixture.folder.path(), c.words, c.options);
        // Fails if the size-limit signal ended the child, since its default action is to terminate
        // the process.
        ASSERT_TRUE(run.exited);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.errors, c.errors);
        EXPECT_EQ(run.output, "");
        EXPECT_EQ(snapshotOf(fixture.folder.path()), before);
    }
}

TEST(CommandLine, StandardInputRedirectedFromALargeFileIsReadWhole) {
    Fixture fixture;
    // Several chunks from a regular file: the job may read it at offsets.
    const Bytes plain = test_support::patternBytes((3u << 20) + 5u, 13);
    // Written before the standard snapshot-free run; the length, 3 MiB and 5 bytes, again ends in
    // a partial block.
    writeFile(fixture.folder / "large", plain);
    RunOptions options;
    options.input = Input::file(fixture.folder / "large");
    const RunResult run =
        runProgram(fixture.folder.path(), {"encrypt", "-k", "good.key", "-", "out"}, options);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "");
    // Chunks read at offsets could land in the wrong order or be skipped; comparing the whole file
    // catches both.
    EXPECT_EQ(readFile(fixture.folder / "out"), encrypted(plain));
}

TEST(CommandLine, StandardInputFromAFileReadInPartBeforeIsReadFromWhereItStands) {
    Fixture fixture;
    // The shell reads the first MiB before the program starts; the program must take the
    // input from there on, not from the file's start.
    constexpr std::size_t kSkipped = std::size_t{1} << 20;
    const Bytes whole = test_support::patternBytes((3u << 20) + 5u, 17);
    writeFile(fixture.folder / "large", whole);
    // dd and the program share one open file and so one position: dd moves it on by a single block
    // of 1 MiB, and exec hands the descriptor over as it stands. "$0" is the program's path,
    // passed after the script. status=none silences dd's report, which would otherwise break the
    // check for empty errors.
    const std::string script = std::string("{ dd bs=") + std::to_string(kSkipped) +
                               " count=1 of=/dev/null status=none; exec \"$0\" encrypt -k "
                               "good.key - out; } < large";
    const RunResult run = test_support::runCommand("/bin/sh", fixture.folder.path(),
                                                   {"-c", script, test_support::programPath()});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "");
    // Of 3145733 bytes, 2097157 remain. Reading from offset zero would give a longer output with
    // different contents.
    EXPECT_EQ(readFile(fixture.folder / "out"),
              encrypted(Bytes(whole.begin() + kSkipped, whole.end())));
}

TEST(CommandLine, StandardInputOntoItsOwnFileWorksWithForce) {
    Fixture fixture;
    RunOptions options;
    options.input = Input::file(fixture.folder / "plain");
    // The child holds the old file open as standard input while the new content is prepared beside
    // it, so it can read to the end before the name changes over. Without -f the same job is
    // refused, as a row of the stream table shows.
    const RunResult run = runProgram(fixture.folder.path(),
                                     {"encrypt", "-f", "-k", "good.key", "-", "plain"}, options);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(readFile(fixture.folder / "plain"), encrypted(fixture.plain));
}

TEST(CommandLine, ADeviceIsWrittenToWithoutForceSinceNothingIsReplaced) {
    Fixture fixture;
    // The device lies outside the folder, so the snapshot shows that writing to it left no
    // temporary file behind here.
    const auto before = snapshotOf(fixture.folder.path());
    const RunResult run =
        runProgram(fixture.folder.path(), {"encrypt", "-k", "good.key", "plain", "/dev/null"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(snapshotOf(fixture.folder.path()), before);
}

TEST(CommandLine, TheDialogueTakesADashAsAFileName) {
    Fixture fixture;
    // 100 bytes are 12 blocks and 4 bytes, so the result below includes a filled last block.
    const Bytes dashFile = test_support::patternBytes(100, 3);
    writeFile(fixture.folder / "-", dashFile);
    RunOptions typed;
    // One answer a line: 2 for encryption, the two file names, y to the question that follows, and
    // 4 to leave. Were the dash taken as standard input here, the remaining answers would be
    // swallowed as data.
    typed.input = "2\n-\nout\ny\n4\n";
    // An empty argument list is what starts the dialogue.
    const RunResult run = runProgram(fixture.folder.path(), {}, typed);
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.output.find("Завершено\n"), std::string::npos);
    // The dialogue's key until one is set: sixteen zero bytes.
    EXPECT_EQ(readFile(fixture.folder / "out"),
              test_support::transformByBlocks(dashFile, idea::encryptionTable(idea::Key{})));
}

TEST(CommandLine, HelpAndVersionGoToStandardOutput) {
    test_support::ScratchFolder folder;
    for (const std::string option : {"--help", "-h"}) {
        const RunResult help = runProgram(folder.path(), {option});
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.errors, "");
        EXPECT_TRUE(help.output.starts_with("Usage:\n")) << help.output;
        EXPECT_NE(help.output.find("ideacrypt encrypt -k KEY [-f] [INPUT [OUTPUT]]"),
                  std::string::npos);
        EXPECT_NE(help.output.find("ideacrypt genkey [-f] KEY"), std::string::npos);
    }
    const RunResult version = runProgram(folder.path(), {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.errors, "");
    // The kernel is the one the library picks in the test's own process on the same machine, so
    // the line holds on any processor without a fixed name here.
    EXPECT_EQ(version.output, std::string("ideacrypt ") + IDEACRYPT_VERSION +
                                  "\nCipher kernel: " + idea::fastestKernel().name + "\n");

    RunOptions full;
    // Every write to /dev/full fails with "no space", so help that could not be delivered must end
    // in status 1 instead of passing for success.
    full.output = Output::appendedTo("/dev/full");
    const RunResult unwritten = runProgram(folder.path(), {"--help"}, full);
    EXPECT_EQ(unwritten.status, 1);
    EXPECT_EQ(unwritten.errors, "ideacrypt: Cannot write the output file: standard output\n");
}

TEST(CommandLine, ProgressShowsOnATerminalForLargeInputsOnly) {
    test_support::ScratchFolder folder;
    writeFile(folder / "k", Bytes(kKey.begin(), kKey.end()));
    writeFile(folder / "small", Bytes(1000, 1));
    // Sparse: a large input costs no disk space to make.
    writeFile(folder / "large", {});
    // Growing the file adds zeros that read back as data. The 3 extra bytes show that the total is
    // rounded down: 65 MiB and 3 bytes is displayed as 65 MiB.
    fs::resize_file(folder / "large", (std::uint64_t{65} << 20) + 3);

    RunOptions terminal;
    // Progress goes to standard error, so this is the stream that has to be a terminal.
    terminal.errors = Stream::terminal;
    const RunResult large =
        runProgram(folder.path(), {"encrypt", "-k", "k", "large", "out"}, terminal);
    EXPECT_EQ(large.status, 0);
    // A carriage return without a line feed lets each update overwrite the one before.
    EXPECT_TRUE(large.errors.starts_with("\r")) << large.errors;
    EXPECT_NE(large.errors.find(" / 65 MiB"), std::string::npos) << large.errors;
    // The line is erased at the end: spaces, and the cursor back at the start.
    EXPECT_TRUE(large.errors.ends_with(" \r")) << large.errors;

    // Needs -f, since the large job has already made "out". The terminal is the same, so the
    // input's size alone accounts for the silence.
    const RunResult small =
        runProgram(folder.path(), {"encrypt", "-f", "-k", "k", "small", "out"}, terminal);
    EXPECT_EQ(small.status, 0);
    EXPECT_EQ(small.errors, "");
    // The same large job without the terminal: a log or a script must not receive progress lines.
    const RunResult piped = runProgram(folder.path(), {"encrypt", "-f", "-k", "k", "large", "out"});
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.errors, "");
}

TEST(CommandLine, GenkeyWritesOwnerOnlyKeysOfBytesUpTo254AndReplacesOnlyWithForce) {
    test_support::ScratchFolder folder;
    // A set drops duplicates, so its size at the end equals the number of runs only if all the
    // keys differ.
    std::set<std::string> keys;
    std::size_t bytesSeen = 0;
    for (int i = 0; i < 64; ++i) {
        std::string name = "k";
        name += std::to_string(i);
        const RunResult run = runProgram(folder.path(), {"genkey", name});
        ASSERT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(run.errors, "");
        EXPECT_EQ(run.output, "");
        const Bytes key = readFile(folder / name);
        ASSERT_EQ(key.size(), 16u);
        // The 64 keys give 1024 bytes. If 255 were as likely as any other value, the chance of not
        // meeting it once would be about 2 in 100, so one pass of this test is strong evidence but
        // not proof.
        for (const auto byte : key) {
            EXPECT_LE(byte, 254);
        }
        bytesSeen += key.size();
        keys.insert(textOf(key));
        struct stat status {};
        ASSERT_EQ(::stat((folder / name).c_str(), &status), 0);
        // The mask leaves the nine permission bits. A file created in the ordinary way under the
        // common umask 022 would show 0644 instead.
        EXPECT_EQ(status.st_mode & 0777, 0600u);
    }
    EXPECT_EQ(keys.size(), 64u);
    EXPECT_EQ(bytesSeen, 64u * 16u);

    // An existing key file is replaced only with --force, by a new key, still owner-only.
    const Bytes first = readFile(folder / "k0");
    ::chmod((folder / "k0").c_str(), 0644);
    // The mode was loosened to 0644 just before, so the owner-only mode checked after the forced
    // run must come from the program and not from the old file.
    EXPECT_EQ(runProgram(folder.path(), {"genkey", "k0"}).status, 1);
    // The refusal must come before the old key is touched: losing it would make whatever was
    // encrypted with it unreadable.
    EXPECT_EQ(readFile(folder / "k0"), first);
    const RunResult forced = runProgram(folder.path(), {"genkey", "--force", "k0"});
    EXPECT_EQ(forced.status, 0);
    EXPECT_EQ(forced.errors, "");
    const Bytes second = readFile(folder / "k0");
    EXPECT_EQ(second.size(), 16u);
    // Two random 16-byte keys are practically never equal, so equality here would mean that the
    // file was not replaced.
    EXPECT_NE(second, first);
    struct stat status {};
    ASSERT_EQ(::stat((folder / "k0").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    // A generated key works as the key of a job.
    writeFile(folder / "p", test_support::patternBytes(64, 5));
    EXPECT_EQ(runProgram(folder.path(), {"encrypt", "-k", "k0", "p", "c"}).status, 0);
    idea::Key key{};
    // The key is rebuilt from the bytes on disk, so the comparison below shows that the file holds
    // the very key the job used, in the same byte order.
    std::copy(second.begin(), second.end(), key.begin());
    EXPECT_EQ(readFile(folder / "c"),
              test_support::transformByBlocks(readFile(folder / "p"), idea::encryptionTable(key)));
}

}  // namespace
