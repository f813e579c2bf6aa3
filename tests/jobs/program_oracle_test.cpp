// The whole program, run as a child with scripted input, beside an established IDEA
// library (tests/oracle): the same files, byte for byte, both ways.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "child_process.h"
#include "scratch.h"
#include "terminal/messages.h"
#include "text.h"

namespace {

namespace fs = std::filesystem;
using test_support::Bytes;
using test_support::readFile;
using test_support::writeFile;

// What the child shows, in the UTF-8 of its locale.
const std::string kDone = test_support::shownByChild(terminal::msg::kDone);

// Appends the word in single quotes (the tests' paths hold none).
void appendQuoted(std::string& command, const std::string& word) {
    // Inside single quotes the shell takes every character literally, so a path with spaces or a
    // dollar sign still arrives as one word.
    command += '\'';
    command += word;
    command += '\'';
}

// How the oracle gets its data: by name, or through standard input and output ("-").
enum class Streams { named, piped };

// Builds one shell command and reports whether it exited with 0. With named streams it reads
// 'oracle' encrypt HEX 'in' 'out'; piped, it reads 'oracle' encrypt HEX - - <'in' >'out', where
// the shell opens both files and the oracle never learns their names.
bool runOracle(const std::string& verb, const idea::Key& key, const fs::path& in,
               const fs::path& out, Streams streams) {
    std::string command;
    appendQuoted(command, IDEACRYPT_ORACLE);
    command += ' ';
    command += verb;
    command += ' ';
    command += test_support::hexOf(key);
    command += streams == Streams::named ? " " : " - - <";
    appendQuoted(command, in.string());
    command += streams == Streams::named ? " " : " >";
    appendQuoted(command, out.string());
    // The call waits for the command to end, so the caller can read the output file as soon as
    // this returns.
    return std::system(command.c_str()) == 0;
}

TEST(Program, FilesMatchAnEstablishedLibraryUnderKeysLoadedFromKeyFiles) {
    const std::vector<idea::Key> keys = test_support::peerKeys();
    // Empty input, both sides of the 8-byte block, and two longer files that each end in a block
    // with only 5 bytes of data.
    const std::vector<std::size_t> lengths = {0, 1, 7, 8, 9, 4096 + 5, (3u << 20) + 5};
    test_support::ScratchFolder folder;
    for (std::size_t k = 0; k < keys.size(); ++k) {
        SCOPED_TRACE("key " + test_support::hexOf(keys[k]));
        // The key file holds the 16 raw bytes, not the hex form the oracle is given.
        writeFile(folder / "key", Bytes(keys[k].begin(), keys[k].end()));
        // Load the key in the key menu, then encrypt and decrypt every file in one session.
        std::string session = "1\n3\nkey\n";
        for (const std::size_t length : lengths) {
            const std::string n = std::to_string(length);
            writeFile(folder / ("plain" + n),
                      test_support::patternBytes(length, static_cast<std::uint32_t>(length + k)));
            // Each job types its menu choice, input name, output name and one y to go ahead. The
            // decryption reads what the encryption just before it wrote, so the two must stay in
            // this order.
            session += "2\nplain" + n + "\nours" + n + ".enc\ny\n";
            session += "3\nours" + n + ".enc\nours" + n + ".dec\ny\n";
        }
        session += "4\n";
        const auto result = test_support::runProgram(folder.path(), {}, {.input = session});
        ASSERT_TRUE(result.exited && result.status == 0);
        // Two jobs per length, so seven lengths must give 14 messages; a job that failed while the
        // program carried on would show up here.
        EXPECT_EQ(test_support::occurrences(result.output, kDone), 2 * lengths.size());
        for (std::size_t l = 0; l < lengths.size(); ++l) {
            const std::string n = std::to_string(lengths[l]);
            SCOPED_TRACE(lengths[l]);
            // Every other file goes through the oracle's pipes, which stream the same way.
            const Streams streams = (k + l) % 2 == 0 ? Streams::named : Streams::piped;
            const Bytes plain = readFile(folder / ("plain" + n));
            // The oracle encrypts the plaintext itself but decrypts the program's own ciphertext,
            // so each direction is compared on the same input.
            ASSERT_TRUE(runOracle("encrypt", keys[k], folder / ("plain" + n),
                                  folder / ("peer" + n + ".enc"), streams));
            ASSERT_TRUE(runOracle("decrypt", keys[k], folder / ("ours" + n + ".enc"),
                                  folder / ("peer" + n + ".dec"), streams));
            const Bytes ours = readFile(folder / ("ours" + n + ".enc"));
            // Rounds up to whole 8-byte blocks: 0 stays 0, 1 and 7 become 8, 8 stays 8, 9 becomes
            // 16 and 4101 becomes 4104.
            EXPECT_EQ(ours.size(), (lengths[l] + 7) / 8 * 8);
            EXPECT_TRUE(ours == readFile(folder / ("peer" + n + ".enc")));
            EXPECT_TRUE(readFile(folder / ("ours" + n + ".dec")) ==
                        readFile(folder / ("peer" + n + ".dec")));
            // Decryption does not restore the original length: the 9-byte file comes back as 16
            // bytes, the last seven of them zeros.
            EXPECT_TRUE(readFile(folder / ("ours" + n + ".dec")) ==
                        test_support::withZeroFill(plain));
        }
        // The next key uses the same names. An output left here would bring the extra question
        // about replacing a file, and the scripted answers would then be out of step.
        for (const auto& entry : fs::directory_iterator(folder.path())) {
            fs::remove(entry.path());
        }
    }
}

// The jobs on regular files share their chunks among workers: any number of them writes
// the same file.
TEST(Program, EveryWorkerCountMatchesTheLibraryAroundChunkBoundaries) {
    const idea::Key key{0x2b, 0xd6, 0x45, 0x9f, 0x82, 0xc5, 0xb3, 0x00,
                        0x95, 0x2c, 0x49, 0x10, 0x48, 0x81, 0xff, 0x48};
    constexpr std::size_t kMiB = std::size_t{1} << 20;
    // One byte short of a 1 MiB chunk, exactly one, one byte into a second, and three chunks plus
    // a fourth holding a single padded block, which gives even four workers a chunk each.
    const std::vector<std::size_t> lengths = {kMiB - 1, kMiB, kMiB + 1, 3 * kMiB + 5};
    test_support::ScratchFolder folder;
    writeFile(folder / "key", Bytes(key.begin(), key.end()));
    std::string session = "1\n3\nkey\n";
    for (const std::size_t length : lengths) {
        const std::string n = std::to_string(length);
        writeFile(folder / ("plain" + n),
                  test_support::patternBytes(length, static_cast<std::uint32_t>(length)));
        // The reference does not depend on the worker count, so it is made once and compared with
        // every run below.
        ASSERT_TRUE(runOracle("encrypt", key, folder / ("plain" + n), folder / ("peer" + n),
                              Streams::named));
        session += "2\nplain" + n + "\nours" + n + "\ny\n";
        session += "3\nours" + n + "\nback" + n + "\ny\n";
    }
    session += "4\n";
    for (const unsigned workers : {1u, 2u, 4u}) {
        SCOPED_TRACE(testing::Message() << workers << " workers");
        test_support::RunOptions options;
        // The same script is replayed for each worker count, which works only because the outputs
        // of the previous run are gone by then.
        options.input = session;
        options.workers = workers;
        const auto result = test_support::runProgram(folder.path(), {}, options);
        ASSERT_TRUE(result.exited && result.status == 0);
        EXPECT_EQ(test_support::occurrences(result.output, kDone), 2 * lengths.size());
        for (const std::size_t length : lengths) {
            SCOPED_TRACE(length);
            const std::string n = std::to_string(length);
            EXPECT_TRUE(readFile(folder / ("ours" + n)) == readFile(folder / ("peer" + n)));
            EXPECT_TRUE(readFile(folder / ("back" + n)) ==
                        test_support::withZeroFill(readFile(folder / ("plain" + n))));
            // Besides keeping the script in step, this stops a later run from passing on files an
            // earlier one wrote. The plain and peer files stay.
            fs::remove(folder / ("ours" + n));
            fs::remove(folder / ("back" + n));
        }
    }
}

}  // namespace
