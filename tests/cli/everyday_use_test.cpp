// The command line as people type it beside the other encryption tools: as a filter, with
// its output on a terminal, a key from a terminal or a pipe, key files as they are kept
// (16 bytes, or a key written in hexadecimal), inputs to decrypt that this program cannot
// have written, and a reader that goes away. A table of command lines, each with its exit
// status, its standard output, its standard error and the files it leaves.
#include <gtest/gtest.h>

#include <csignal>
#include <map>

#include "child_process.h"
#include "cipher/idea.h"
#include "folder_snapshot.h"
#include "scratch.h"
#include "test_key.h"

namespace {

namespace fs = std::filesystem;
using test_support::Bytes;
using test_support::Input;
using test_support::kKey;
using test_support::readFile;
using test_support::RunOptions;
using test_support::runProgram;
using test_support::RunResult;
using test_support::snapshotOf;
using test_support::Stream;
using test_support::writeFile;
using Words = std::vector<std::string>;

// Strings are the common form in this file, because the child's input and output and the expected
// contents in the tables are all strings. Zero bytes are kept, as the length comes from the range.
std::string textOf(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

Bytes bytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// Computes the expected result through the cipher library in the test's process, so the table
// never relies on another run of the program.
std::string encrypted(const std::string& plain) {
    return textOf(test_support::transformByBlocks(bytesOf(plain), idea::encryptionTable(kKey)));
}

// Expects whole blocks, which is why the large pipe's expected output is cut to 3 MiB before it is
// passed in.
std::string decrypted(const std::string& cipher) {
    return textOf(test_support::transformByBlocks(bytesOf(cipher), idea::decryptionTable(kKey)));
}

// These constants are initialised from top to bottom, and the file table further down is built
// from them, so they must stay above it.
const std::string kKeyBytes(kKey.begin(), kKey.end());
const std::string kHexKey = "2bd6459f82c5b300952c49104881ff48";  // kKey, as xxd -p shows it
// 20005 bytes are 2500 blocks and 5 bytes, so encrypting them also exercises the filling of the
// last block.
const std::string kPlain = textOf(test_support::patternBytes(20005, 7));
// Eight letters: what a terminal shows of them is what was written.
const std::string kLetters = "abcdefgh";
// Over three chunks, so that a pipe delivers it in pieces and its length is known late.
const std::string kLargeOdd = textOf(test_support::patternBytes((3u << 20) + 5u, 9));

// What every case starts from.
const std::map<std::string, std::string> kFiles = {
    {"good.key", kKeyBytes},
    {"k15.key", kKeyBytes.substr(0, 15)},
    {"k17.key", kKeyBytes + "x"},
    {"hex32.key", kHexKey},
    {"hex33.key", kHexKey + "\n"},
    {"hex34.key", kHexKey + "\r\n"},
    {"text32.key", std::string(32, 'k')},
    {"text33.key", "A document named where the key is"},
    {"plain", kPlain},
    {"letters.idea", encrypted(kLetters)},
    {"c7", kPlain.substr(0, 7)},
    {"c8", kPlain.substr(0, 8)},
    {"c9", kPlain.substr(0, 9)},
    {"large-odd", kLargeOdd},
};

// Rows fill the fields in order and may stop early; what is left out means success, silence and no
// files. A row that needs a late field has to spell out the ones before it, as the SIGPIPE row
// does with two empty strings and an empty map.
struct Case {
    const char* what;
    Words words;
    // Without options the child gets neither special streams nor typed input.
    RunOptions options{};
    int status = 0;
    std::string output{};
    std::string errors{};
    std::map<std::string, std::string> written{};  // files new or changed, with their content
    bool endedBySignal = false;                    // `status` is then the signal
};

// The beginning of a line: a row adds the key's name and its size, as in "k17.key (17 bytes)".
const std::string kNotSixteen = "ideacrypt: The key file is not 16 bytes long: ";
// Completed by the name and then kConvert, so the user is told both what is wrong and how to put
// it right.
const std::string kHexadecimal =
    "ideacrypt: The key file holds the key as 32 hexadecimal digits, not as its 16 bytes: ";
const std::string kConvert = " (to convert it: xxd -r -p HEXFILE KEYFILE)\n";
// Completed by the input's name and its size in bytes, also for a pipe, whose size is known only
// once it has ended.
const std::string kNotBlocks =
    "ideacrypt: Cannot decrypt: the input is not a whole number of 8-byte blocks (not "
    "encrypted by this program): ";
// A whole line, with its line end, because standard output has no file name to fill in.
const std::string kNotToTerminal =
    "ideacrypt: Data is not written to a terminal (to write it there: -o -): standard output\n";

// The key rows close in on the one accepted size from both sides: 15, 16 and 17 bytes. Files of 32
// and 33 bytes occur both as hexadecimal digits and as plain text with different messages, so
// content and not length must decide between them. A regular file is reported with its full size,
// even 20005 bytes. An endless device or a long pipe cannot be measured, and gets "more than 16
// bytes".
std::vector<Case> cases() {
    // For decryption, 3145733 bytes are three chunks of 1 MiB and 5 bytes. From a file the size is
    // known beforehand, so nothing is written. From a pipe the odd end is met last: a named output
    // can still be dropped, but on standard output the first 3 MiB have already gone, and the row
    // expects exactly those along with status 1.
    return {
        // The filter: standard input and output where no name is given.
        {"no names: standard input to standard output",
         {"encrypt", "-k", "good.key"},
         {.input = kPlain},
         0,
         encrypted(kPlain)},
        {"no names, decrypting",
         {"decrypt", "-k", "good.key"},
         {.input = encrypted(kPlain)},
         0,
         textOf(test_support::withZeroFill(bytesOf(kPlain)))},
        {"one name: that input to standard output",
         {"encrypt", "--key=good.key", "plain"},
         {},
         0,
         encrypted(kPlain)},
        {"-o alone: standard input to that file",
         {"encrypt", "-k", "good.key", "-o", "out"},
         {.input = kPlain},
         0,
         "",
         "",
         {{"out", encrypted(kPlain)}}},
        {"the filter's output is no file: -f and the same-file checks hold",
         {"encrypt", "-k", "good.key", "-o", "plain"},
         {.input = kPlain},
         1,
         "",
         "ideacrypt: The output file exists (to replace it: -f): plain\n"},
        // A terminal as standard output.
        {"encrypted data is not written to a terminal",
         {"encrypt", "-k", "good.key", "plain"},
         {.output = Stream::terminal},
         1,
         "",
         kNotToTerminal},
        {"nor decrypted data, unless asked for",
         {"decrypt", "-k", "good.key", "letters.idea"},
         {.output = Stream::terminal},
         1,
         "",
         kNotToTerminal},
        {"-o - asks for the terminal",
         {"decrypt", "-k", "good.key", "-o", "-", "letters.idea"},
         {.output = Stream::terminal},
         0,
         kLetters},
        // The key from standard input.
        {"-k - at a terminal: refused, nothing read, nothing shown",
         {"encrypt", "-k", "-", "plain", "out"},
         {.input = Input::terminal("short\n\x04")},
         1,
         "",
         "ideacrypt: A key is not typed at the terminal: name a key file (-k FILE; genkey "
         "makes one)\n"},
        {"-k - from a pipe of 16 bytes",
         {"encrypt", "-k", "-", "plain", "out"},
         {.input = kKeyBytes},
         0,
         "",
         "",
         {{"out", encrypted(kPlain)}}},
        {"-k - from a pipe of the key in hexadecimal",
         {"encrypt", "-k", "-", "plain", "out"},
         {.input = kHexKey + "\n"},
         1,
         "",
         kHexadecimal + "standard input" + kConvert},
        {"-k - from a pipe of 20 bytes",
         {"encrypt", "-k", "-", "plain", "out"},
         {.input = kKeyBytes + "more"},
         1,
         "",
         kNotSixteen + "standard input (20 bytes)\n"},
        {"-k - from a pipe longer than is read of it",
         {"encrypt", "-k", "-", "plain", "out"},
         {.input = std::string(4096, 'z')},
         1,
         "",
         kNotSixteen + "standard input (more than 16 bytes)\n"},
        // Key files: 16 bytes, nothing more, nothing less.
        {"a key file of 15 bytes",
         {"encrypt", "-k", "k15.key", "plain", "out"},
         {},
         1,
         "",
         "ideacrypt: Cannot read the key file: k15.key (the file holds fewer than 16 bytes)\n"},
        {"a key file of 16 bytes",
         {"encrypt", "-k", "good.key", "plain", "out"},
         {},
         0,
         "",
         "",
         {{"out", encrypted(kPlain)}}},
        {"a key file of 17 bytes",
         {"encrypt", "-k", "k17.key", "plain", "out"},
         {},
         1,
         "",
         kNotSixteen + "k17.key (17 bytes)\n"},
        {"32 hexadecimal digits",
         {"encrypt", "-k", "hex32.key", "plain", "out"},
         {},
         1,
         "",
         kHexadecimal + "hex32.key" + kConvert},
        {"32 hexadecimal digits and a line end, as echo writes them",
         {"decrypt", "-k", "hex33.key", "c8", "out"},
         {},
         1,
         "",
         kHexadecimal + "hex33.key" + kConvert},
        {"32 hexadecimal digits and a Windows line end",
         {"encrypt", "-k", "hex34.key", "plain", "out"},
         {},
         1,
         "",
         kHexadecimal + "hex34.key" + kConvert},
        {"32 bytes that are not hexadecimal",
         {"encrypt", "-k", "text32.key", "plain", "out"},
         {},
         1,
         "",
         kNotSixteen + "text32.key (32 bytes)\n"},
        {"33 bytes of a document",
         {"encrypt", "-k", "text33.key", "plain", "out"},
         {},
         1,
         "",
         kNotSixteen + "text33.key (33 bytes)\n"},
        {"a document as the key: its whole size is told",
         {"encrypt", "-k", "plain", "c8", "out"},
         {},
         1,
         "",
         kNotSixteen + "plain (20005 bytes)\n"},
        {"a device without end",
         {"encrypt", "-k", "/dev/zero", "plain", "out"},
         {},
         1,
         "",
         kNotSixteen + "/dev/zero (more than 16 bytes)\n"},
        // Decrypting: only whole 8-byte blocks can be this program's encryption.
        {"decrypting 7 bytes",
         {"decrypt", "-k", "good.key", "c7", "out"},
         {},
         1,
         "",
         kNotBlocks + "c7 (7 bytes)\n"},
        {"decrypting 8 bytes",
         {"decrypt", "-k", "good.key", "c8", "out"},
         {},
         0,
         "",
         "",
         {{"out", decrypted(kPlain.substr(0, 8))}}},
        {"decrypting 9 bytes",
         {"decrypt", "-k", "good.key", "c9", "out"},
         {},
         1,
         "",
         kNotBlocks + "c9 (9 bytes)\n"},
        {"decrypting a file of several chunks and a part block, which workers would share",
         {"decrypt", "-k", "good.key", "large-odd", "out"},
         {},
         1,
         "",
         kNotBlocks + "large-odd (3145733 bytes)\n"},
        {"decrypting 9 bytes to standard output: nothing written",
         {"decrypt", "-k", "good.key", "c9"},
         {},
         1,
         "",
         kNotBlocks + "c9 (9 bytes)\n"},
        {"decrypting a pipe of 9 bytes: refused at its end",
         {"decrypt", "-k", "good.key", "-", "out"},
         {.input = kPlain.substr(0, 9)},
         1,
         "",
         kNotBlocks + "standard input (9 bytes)\n"},
        {"decrypting a pipe of several chunks and a part block: the output is discarded",
         {"decrypt", "-k", "good.key", "-o", "out"},
         {.input = kLargeOdd},
         1,
         "",
         kNotBlocks + "standard input (3145733 bytes)\n"},
        {"decrypting such a pipe to standard output: the chunks before its end have gone out",
         {"decrypt", "-k", "good.key"},
         {.input = kLargeOdd},
         1,
         decrypted(kLargeOdd.substr(0, std::size_t{3} << 20)),
         kNotBlocks + "standard input (3145733 bytes)\n"},
        {"encrypting 9 bytes is what encryption is for",
         {"encrypt", "-k", "good.key", "c9", "out"},
         {},
         0,
         "",
         "",
         {{"out", encrypted(kPlain.substr(0, 9))}}},
        // A reader that goes away.
        {"standard output's reader gone: ended by SIGPIPE, as cat is, without a word",
         {"encrypt", "-k", "good.key", "plain"},
         {.output = Stream::closedPipe},
         SIGPIPE,
         "",
         "",
         {},
         true},
        {"the same started with SIGPIPE ignored: the failed write is reported, as cat does",
         {"encrypt", "-k", "good.key", "plain"},
         {.output = Stream::closedPipe, .ignoredSignals = {SIGPIPE}},
         1,
         "",
         "ideacrypt: Cannot write the output file: standard output (Broken pipe)\n"},
        {"a full device is still a failure",
         {"encrypt", "-k", "good.key", "plain", "/dev/full"},
         {},
         1,
         "",
         "ideacrypt: Cannot write the output file: /dev/full (No space left on device)\n"},
    };
}

TEST(EverydayUse, EachCommandLineGivesItsStatusOutputErrorsAndFiles) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        // Each case gets its own folder with the full set of files, so no case can see another's
        // "out".
        test_support::ScratchFolder folder;
        for (const auto& [name, content] : kFiles) {
            writeFile(folder / name, bytesOf(content));
        }
        // Not const, because the files a case is meant to write are taken out of it below.
        auto before = snapshotOf(folder.path());
        const RunResult run = runProgram(folder.path(), c.words, c.options);
        // The status number alone is ambiguous, since it holds a signal's number when the child
        // was killed. This check settles which of the two it is.
        EXPECT_EQ(run.exited, !c.endedBySignal);
        EXPECT_EQ(run.status, c.status);
        // The content check below prints nothing useful when it fails, so the sizes are compared
        // first to show whether bytes are missing or merely different.
        EXPECT_EQ(run.output.size(), c.output.size());
        EXPECT_TRUE(run.output == c.output);  // binary: compared, not printed
        EXPECT_EQ(run.errors, c.errors);
        // The files the case writes hold what it says; every other is as it was.
        auto after = snapshotOf(folder.path());
        // A refused job lists no files, so this loop does nothing and the two snapshots must match
        // entirely, temporary files included.
        for (const auto& [name, content] : c.written) {
            // The && keeps at() from throwing when the file is missing; the case then fails with
            // the file's name instead.
            EXPECT_TRUE(after.contains(name) && after.at(name).content == content) << name;
            after.erase(name);
            // Does nothing for a new file; for one that was replaced it removes the old entry,
            // which would otherwise count as a difference.
            before.erase(name);
        }
        EXPECT_EQ(after, before);
    }
}

// `ideacrypt ... | head -c 10` in a shell: the reader takes its ten bytes and goes; the
// program ends as the shell's own tools do there, by SIGPIPE (status 141), saying nothing.
TEST(EverydayUse, APipeIntoHeadEndsQuietly) {
    test_support::ScratchFolder folder;
    writeFile(folder / "good.key", bytesOf(kKeyBytes));
    // The output must be far larger than a pipe can hold. A small one would fit into the pipe
    // whole, and the program could finish with status 0 before head goes away.
    writeFile(folder / "large", bytesOf(kLargeOdd));
    // PIPESTATUS is an array of bash, hence /bin/bash and not sh. It lists the status of both ends
    // of the pipe, where $? would give head's alone.
    const std::string script =
        "\"$0\" encrypt -k good.key large | head -c 10 > head.out; echo \"${PIPESTATUS[*]}\"";
    const RunResult run = test_support::runCommand("/bin/bash", folder.path(),
                                                   {"-c", script, test_support::programPath()});
    // The status of the final echo, so it says only that the script ran to its end; the program's
    // own status is in the output.
    EXPECT_EQ(run.status, 0);
    // 141 is 128 + 13, the shell's way of reporting an end by SIGPIPE; the 0 is head's.
    EXPECT_EQ(run.output, "141 0\n");
    EXPECT_EQ(run.errors, "");
    // Ten bytes are one block and two bytes of the next: what was delivered before the end must be
    // correct data.
    EXPECT_EQ(textOf(readFile(folder / "head.out")), encrypted(kLargeOdd).substr(0, 10));
}

}  // namespace
