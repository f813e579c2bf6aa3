// The command line's files beside an established IDEA library (the oracle in tests/oracle):
// the same bytes both ways, through files and through standard input and output.
#include <gtest/gtest.h>

#include <cstdio>

#include "child_process.h"
#include "scratch.h"

namespace {

using test_support::Bytes;
using test_support::readFile;
using test_support::RunOptions;
using test_support::RunResult;
using test_support::writeFile;

// Runs the oracle in the scratch folder on bare file names. It takes the key as hex digits among
// its arguments, whereas the program under test reads raw key bytes from a file.
RunResult runOracle(const test_support::ScratchFolder& folder, const std::string& verb,
                    const idea::Key& key, const std::string& in, const std::string& out) {
    return test_support::runCommand(IDEACRYPT_ORACLE, folder.path(),
                                    {verb, test_support::hexOf(key), in, out});
}

// Comparing with a second implementation finds errors that a round trip would miss, where
// encryption and decryption are wrong in matching ways.
TEST(CommandLineOracle, FilesAndPipesMatchAnEstablishedLibraryBothWays) {
    const std::vector<idea::Key> keys = test_support::peerKeys();
    // Empty input, lengths around one 8-byte block, and two longer ones that end in a partial
    // block: 4101 leaves 5 bytes over, 1048579 leaves 3.
    const std::vector<std::size_t> lengths = {0, 1, 7, 8, 9, 4096 + 5, (1u << 20) + 3};
    test_support::ScratchFolder folder;
    for (std::size_t k = 0; k < keys.size(); ++k) {
        writeFile(folder / "key", Bytes(keys[k].begin(), keys[k].end()));
        for (const std::size_t length : lengths) {
            SCOPED_TRACE("key " + std::to_string(k) + ", " + std::to_string(length) + " bytes");
            const Bytes plain = test_support::patternBytes(length, static_cast<std::uint32_t>(k));
            writeFile(folder / "plain", plain);
            ASSERT_EQ(runOracle(folder, "encrypt", keys[k], "plain", "oracle.enc").status, 0);
            const Bytes oracleEncrypted = readFile(folder / "oracle.enc");

            // Ours through pipes, against the oracle's file.
            RunOptions piped;
            // Built from a range, so zero bytes in the data are kept.
            piped.input = std::string(plain.begin(), plain.end());
            const RunResult ours =
                test_support::runProgram(folder.path(), {"encrypt", "-k", "key", "-", "-"}, piped);
            EXPECT_EQ(ours.status, 0);
            EXPECT_EQ(Bytes(ours.output.begin(), ours.output.end()), oracleEncrypted);

            // The oracle's encryption decrypted by ours, file to file, and the other way.
            ASSERT_EQ(test_support::runProgram(
                          folder.path(), {"decrypt", "-f", "-k", "key", "oracle.enc", "ours.dec"})
                          .status,
                      0);
            // Decryption gives the plaintext together with its zero fill, so the bare plaintext
            // would not match at lengths that end in a partial block.
            EXPECT_EQ(readFile(folder / "ours.dec"), test_support::withZeroFill(plain));
            // The folder lasts through all the rounds, so ours.enc may be left from the previous
            // length; -f is there to write over it.
            ASSERT_EQ(test_support::runProgram(folder.path(),
                                               {"encrypt", "-f", "-k", "key", "plain", "ours.enc"})
                          .status,
                      0);
            ASSERT_EQ(runOracle(folder, "decrypt", keys[k], "ours.enc", "oracle.dec").status, 0);
            EXPECT_EQ(readFile(folder / "oracle.dec"), test_support::withZeroFill(plain));
        }
    }
}

}  // namespace
