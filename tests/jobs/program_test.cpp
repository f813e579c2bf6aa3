// The whole program, run as a child with scripted input: its files against an
// established IDEA library, and failures that really happen (a file-size limit, a
// termination signal) leaving every existing file as it was.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <thread>

#include <unistd.h>

#include "child.h"
#include "scratch.h"

namespace {

namespace fs = std::filesystem;
using jobs_test::Bytes;
using jobs_test::readFile;
using jobs_test::writeFile;

// What the child shows, in the UTF-8 of its locale.
const std::string kDone = "Завершено\n";
const std::string kOutputNotWritten = "Не удалось записать выходной файл: ";

int countOf(const std::string& haystack, const std::string& needle) {
    int count = 0;
    for (auto at = haystack.find(needle); at != std::string::npos;
         at = haystack.find(needle, at + 1)) {
        ++count;
    }
    return count;
}

// The peer tool beside the repository (or where SHARED_DIR says).
std::string peersTool() {
    const char* shared = std::getenv("SHARED_DIR");
    return std::string(shared != nullptr && *shared != '\0' ? shared : IDEACRYPT_SHARED_DIR) +
           "/bench/peers";
}

std::string hex(const idea::Key& key) {
    std::string out;
    char digits[3];
    for (const auto byte : key) {
        std::snprintf(digits, sizeof digits, "%02x", byte);
        out += digits;
    }
    return out;
}

bool runPeers(const std::string& verb, const idea::Key& key, const fs::path& in,
              const fs::path& out) {
    std::string command = "'";
    command += peersTool();
    command += "' ";
    command += verb;
    command += " ";
    command += hex(key);
    command += " '";
    command += in.string();
    command += "' '";
    command += out.string();
    command += "' 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

TEST(Program, FilesMatchAnEstablishedLibraryUnderKeysLoadedFromKeyFiles) {
    ASSERT_TRUE(fs::exists(peersTool())) << "the peer tool is missing: " << peersTool();
    const std::vector<idea::Key> keys = {
        idea::Key{0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8},
        idea::Key{0x2b, 0xd6, 0x45, 0x9f, 0x82, 0xc5, 0xb3, 0x00, 0x95, 0x2c, 0x49, 0x10, 0x48,
                  0x81, 0xff, 0x48},
        idea::Key{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
                  0xff, 0xff, 0xff},
        idea::Key{},
    };
    const std::vector<std::size_t> lengths = {0, 1, 7, 8, 9, 4096 + 5, (3u << 20) + 5};
    jobs_test::ScratchFolder folder;
    for (std::size_t k = 0; k < keys.size(); ++k) {
        SCOPED_TRACE("key " + hex(keys[k]));
        writeFile(folder / "key", Bytes(keys[k].begin(), keys[k].end()));
        // Load the key in the key menu, then encrypt and decrypt every file in one session.
        std::string session = "1\n3\nkey\n";
        for (const std::size_t length : lengths) {
            const std::string n = std::to_string(length);
            writeFile(folder / ("plain" + n),
                      jobs_test::patternBytes(length, static_cast<std::uint32_t>(length + k)));
            session += "2\nplain" + n + "\nours" + n + ".enc\ny\n";
            session += "3\nours" + n + ".enc\nours" + n + ".dec\ny\n";
        }
        session += "4\n";
        const auto result = jobs_test::runProgram(folder.path(), session);
        ASSERT_TRUE(result.exited && result.status == 0);
        EXPECT_EQ(countOf(result.output, kDone), static_cast<int>(2 * lengths.size()));
        for (const std::size_t length : lengths) {
            const std::string n = std::to_string(length);
            SCOPED_TRACE(length);
            const Bytes plain = readFile(folder / ("plain" + n));
            ASSERT_TRUE(runPeers("encrypt", keys[k], folder / ("plain" + n),
                                 folder / ("peer" + n + ".enc")));
            ASSERT_TRUE(runPeers("decrypt", keys[k], folder / ("ours" + n + ".enc"),
                                 folder / ("peer" + n + ".dec")));
            const Bytes ours = readFile(folder / ("ours" + n + ".enc"));
            EXPECT_EQ(ours.size(), (length + 7) / 8 * 8);
            EXPECT_TRUE(ours == readFile(folder / ("peer" + n + ".enc")));
            EXPECT_TRUE(readFile(folder / ("ours" + n + ".dec")) ==
                        readFile(folder / ("peer" + n + ".dec")));
            EXPECT_TRUE(readFile(folder / ("ours" + n + ".dec")) == jobs_test::withZeroFill(plain));
        }
        for (const auto& entry : fs::directory_iterator(folder.path())) {
            fs::remove(entry.path());
        }
    }
}

TEST(Program, AWriteFailurePartWayLeavesTheTargetAsItWas) {
    jobs_test::ScratchFolder folder;
    const Bytes old = jobs_test::patternBytes(5000, 1);
    writeFile(folder / "in", jobs_test::patternBytes((3u << 20) + 5, 2));
    writeFile(folder / "out", old);
    // Files of this child may not grow past 512 KiB: the first chunk's write fails.
    jobs_test::ChildOptions options;
    options.fileSizeLimit = 512 * 1024;
    for (const std::string& session : {std::string("2\nin\nout\ny\ny\n4\n"),  // replacing
                                       std::string("3\nin\nnew\ny\n4\n")}) {  // creating
        SCOPED_TRACE(session);
        const auto result = jobs_test::runProgram(folder.path(), session, options);
        ASSERT_TRUE(result.exited && result.status == 0);
        const std::string output = session[0] == '2' ? "out" : "new";
        EXPECT_NE(result.output.find(kOutputNotWritten + output + "\n"), std::string::npos);
        EXPECT_EQ(result.output.find(kDone), std::string::npos);
        EXPECT_EQ(readFile(folder / "out"), old);
        EXPECT_FALSE(fs::exists(folder / "new"));
        EXPECT_TRUE(folder.temporaryFiles().empty());
    }
}

TEST(Program, TerminationDuringAJobRemovesTheTemporaryFileAndKeepsTheTarget) {
    jobs_test::ScratchFolder folder;
    const Bytes old = jobs_test::patternBytes(5000, 1);
    writeFile(folder / "out", old);
    {
        // Large enough that the job is still running when it is stopped, sparse so that it
        // costs no disk until written.
        std::FILE* big = std::fopen((folder / "big").c_str(), "wb");
        ASSERT_NE(big, nullptr);
        ASSERT_EQ(::ftruncate(::fileno(big), off_t{8} << 30), 0);
        std::fclose(big);
    }
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        const pid_t child = jobs_test::startProgram(folder.path(), "2\nbig\nout\ny\ny\n4\n");
        // Wait until the temporary file holds data, then stop the program.
        bool writing = false;
        for (int tries = 0; tries < 6000 && !writing; ++tries) {
            for (const auto& name : folder.temporaryFiles()) {
                std::error_code error;
                if (fs::file_size(folder / name, error) > 0 && !error) {
                    writing = true;
                }
            }
            if (!writing) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        ::kill(child, signal);
        const auto result = jobs_test::finishProgram(child, folder.path());
        ASSERT_TRUE(writing) << "never saw the job writing";
        EXPECT_FALSE(result.exited);
        EXPECT_EQ(result.status, signal);
        EXPECT_TRUE(folder.temporaryFiles().empty());
        EXPECT_EQ(readFile(folder / "out"), old);
    }
}

// --- Several workers --------------------------------------------------------------------

TEST(Program, EveryWorkerCountMatchesTheEstablishedLibraryAroundChunkBoundaries) {
    ASSERT_TRUE(fs::exists(peersTool())) << "the peer tool is missing: " << peersTool();
    const idea::Key key{0x2b, 0xd6, 0x45, 0x9f, 0x82, 0xc5, 0xb3, 0x00,
                        0x95, 0x2c, 0x49, 0x10, 0x48, 0x81, 0xff, 0x48};
    constexpr std::size_t kMiB = std::size_t{1} << 20;
    const std::vector<std::size_t> lengths = {kMiB - 1, kMiB, kMiB + 1, 3 * kMiB + 5};
    jobs_test::ScratchFolder folder;
    writeFile(folder / "key", Bytes(key.begin(), key.end()));
    std::string session = "1\n3\nkey\n";
    for (const std::size_t length : lengths) {
        const std::string n = std::to_string(length);
        writeFile(folder / ("plain" + n),
                  jobs_test::patternBytes(length, static_cast<std::uint32_t>(length)));
        ASSERT_TRUE(runPeers("encrypt", key, folder / ("plain" + n), folder / ("peer" + n)));
        session += "2\nplain" + n + "\nours" + n + "\ny\n";
        session += "3\nours" + n + "\nback" + n + "\ny\n";
    }
    session += "4\n";
    for (const unsigned workers : {1u, 2u, 4u}) {
        SCOPED_TRACE(testing::Message() << workers << " workers");
        jobs_test::ChildOptions options;
        options.workers = workers;
        const auto result = jobs_test::runProgram(folder.path(), session, options);
        ASSERT_TRUE(result.exited && result.status == 0);
        EXPECT_EQ(countOf(result.output, kDone), static_cast<int>(2 * lengths.size()));
        for (const std::size_t length : lengths) {
            SCOPED_TRACE(length);
            const std::string n = std::to_string(length);
            EXPECT_TRUE(readFile(folder / ("ours" + n)) == readFile(folder / ("peer" + n)));
            EXPECT_TRUE(readFile(folder / ("back" + n)) ==
                        jobs_test::withZeroFill(readFile(folder / ("plain" + n))));
            fs::remove(folder / ("ours" + n));
            fs::remove(folder / ("back" + n));
        }
    }
}

TEST(Program, AWriteFailureInOneWorkerDiscardsTheWholeOutput) {
    jobs_test::ScratchFolder folder;
    const Bytes old = jobs_test::patternBytes(5000, 1);
    writeFile(folder / "in", jobs_test::patternBytes((6u << 20) + 5, 2));
    // The limit lies inside the third chunk: the chunks before it are written, the ones
    // from it on fail, whichever worker has them.
    jobs_test::ChildOptions options;
    options.fileSizeLimit = (2u << 20) + 4096;
    for (const unsigned workers : {1u, 2u, 4u}) {
        SCOPED_TRACE(testing::Message() << workers << " workers");
        options.workers = workers;
        writeFile(folder / "out", old);
        const auto result = jobs_test::runProgram(folder.path(), "2\nin\nout\ny\ny\n4\n", options);
        ASSERT_TRUE(result.exited && result.status == 0);
        EXPECT_NE(result.output.find(kOutputNotWritten + "out\n"), std::string::npos);
        EXPECT_EQ(result.output.find(kDone), std::string::npos);
        EXPECT_EQ(readFile(folder / "out"), old);
        EXPECT_TRUE(folder.temporaryFiles().empty());
    }
}

TEST(Program, MemoryStaysAFewMebibytesPerWorkerWhateverTheFileSize) {
    // 64 MiB in, 64 MiB out: a program that held the file, or a buffer per chunk, would
    // pass the bound many times over. The input is sparse, so it costs no disk.
    constexpr long kBoundKiB = 16 * 1024;
    jobs_test::ScratchFolder folder;
    {
        std::FILE* big = std::fopen((folder / "big").c_str(), "wb");
        ASSERT_NE(big, nullptr);
        ASSERT_EQ(::ftruncate(::fileno(big), off_t{64} << 20), 0);
        std::fclose(big);
    }
    for (const unsigned workers : {1u, 2u, 4u}) {
        SCOPED_TRACE(testing::Message() << workers << " workers");
        jobs_test::ChildOptions options;
        options.workers = workers;
        const auto result =
            jobs_test::runProgram(folder.path(), "2\nbig\nbig.enc\ny\ny\n4\n", options);
        ASSERT_TRUE(result.exited && result.status == 0);
        ASSERT_NE(result.output.find(kDone), std::string::npos);
        EXPECT_EQ(fs::file_size(folder / "big.enc"), std::uintmax_t{64} << 20);
        EXPECT_LT(result.peakKiB, kBoundKiB);
        std::printf("%u workers: peak resident set %ld KiB\n", workers, result.peakKiB);
    }
}

}  // namespace
