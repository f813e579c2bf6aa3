// Reads and writes at offsets on Windows (ReadFile and WriteFile with OVERLAPPED offsets on
// the C runtime's descriptors), and the parallel transform of the file jobs on top of them.
#include "platform/positioned_io.h"

#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "jobs/parallel_transform.h"
#include "platform/windows/error_numbers.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Gives a test its own folder, named after the process id and the test so that concurrent runs
// don't meet. Tests get their file names from path(), which remembers them for TearDown;
// writeFile, readFile and pattern then supply and check the contents.
class PositionedIoTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char base[MAX_PATH];
        ASSERT_NE(GetTempPathA(MAX_PATH, base), 0u);
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        // GetTempPathA ends its result with a backslash, so the folder name follows directly.
        directory = std::string(base) + "ideacrypt-positioned-" +
                    std::to_string(GetCurrentProcessId()) + "-" + test->name();
        ASSERT_TRUE(CreateDirectoryA(directory.c_str(), nullptr)) << directory;
    }

    void TearDown() override {
        // RemoveDirectoryA needs an empty folder, so a file whose name didn't come from path()
        // would keep the folder in place. A name recorded twice does no harm: the second delete
        // fails and its result is ignored.
        for (const std::string& name : made) {
            DeleteFileA(name.c_str());
        }
        RemoveDirectoryA(directory.c_str());
    }

    // Only records the name and creates nothing; the caller opens the file.
    std::string path(const std::string& name) {
        made.push_back(directory + "\\" + name);
        return made.back();
    }

    static void writeFile(const std::string& name, const Bytes& bytes) {
        std::FILE* file = std::fopen(name.c_str(), "wb");
        // A fatal assertion in a helper returns from the helper alone, so the test itself goes on
        // after a failure here.
        ASSERT_NE(file, nullptr) << name;
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }

    // A file that can't be opened reads as empty, so comparing with an empty result would not show
    // that the file exists.
    static Bytes readFile(const std::string& name) {
        Bytes bytes;
        std::FILE* file = std::fopen(name.c_str(), "rb");
        if (file == nullptr) {
            return bytes;
        }
        // An int, so that the byte 0xFF stays distinct from EOF.
        int byte;
        while ((byte = std::fgetc(file)) != EOF) {
            bytes.push_back(static_cast<std::uint8_t>(byte));
        }
        std::fclose(file);
        return bytes;
    }

    // Repeatable bytes: the same length and seed give the same content, so a test can rebuild what
    // it wrote instead of keeping it. The seed wraps modulo 2^32 and its top eight bits become the
    // byte, as the low bits of such a generator repeat quickly. Seed 1 becomes 1015568748, whose
    // first byte is 0x3C.
    static Bytes pattern(std::size_t length, std::uint32_t seed) {
        Bytes bytes(length);
        for (auto& byte : bytes) {
            seed = seed * 1664525u + 1013904223u;
            byte = static_cast<std::uint8_t>(seed >> 24);
        }
        return bytes;
    }

    std::string directory;
    std::vector<std::string> made;
};

// Three writes of 1000 bytes must join into the 3000-byte pattern. Reading then covers a range
// inside the file, one across its end, and offsets at and far beyond the end.
TEST_F(PositionedIoTest, WritesLandAtTheirOffsetsInAnyOrderAndReadsStopAtTheEnd) {
    const std::string name = path("file.bin");
    // Opened for writing only, as a job's pending output is.
    std::FILE* writer = std::fopen(name.c_str(), "wb");
    ASSERT_NE(writer, nullptr);
    const Bytes whole = pattern(3000, 1);
    const int out = platform::descriptorOf(writer);
    // The last part first: the file grows to its end at once; then the start, the middle.
    for (const std::size_t at : {2000u, 0u, 1000u}) {
        const auto part = std::span(whole).subspan(at, 1000);
        const platform::TransferCount written = platform::writeAt(out, part, at);
        EXPECT_EQ(written.bytes, 1000u);
        EXPECT_EQ(written.error, 0);
    }
    std::fclose(writer);
    EXPECT_EQ(readFile(name), whole);

    std::FILE* reader = std::fopen(name.c_str(), "rb");
    ASSERT_NE(reader, nullptr);
    const int in = platform::descriptorOf(reader);
    struct Case {
        std::uint64_t offset;
        std::size_t asked, got;
    };
    // From 1500, all 700 bytes fit. From 2500, only 500 remain before 3000. From 3000 onwards
    // nothing is left, which must count as zero bytes and no error.
    for (const Case c :
         {Case{1500, 700, 700}, Case{2500, 700, 500}, Case{3000, 10, 0}, Case{1u << 20, 10, 0}}) {
        SCOPED_TRACE(c.offset);
        Bytes buffer(c.asked, 0xAA);
        const platform::TransferCount read = platform::readAt(in, buffer, c.offset);
        EXPECT_EQ(read.bytes, c.got);
        EXPECT_EQ(read.error, 0);
        // The offset is capped at 3000 because an iterator beyond the end of the pattern is
        // undefined. For 1 << 20 the compared range is then empty.
        EXPECT_TRUE(std::equal(
            buffer.begin(), buffer.begin() + c.got,
            whole.begin() + static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(c.offset, 3000))));
    }
    std::fclose(reader);
}

// Uses each descriptor against its open mode: a write on a reader, then a read on a writer. Both
// must transfer nothing and report EACCES, and the refused write must leave the file's 100 bytes
// as they were.
TEST_F(PositionedIoTest, AccessTheHandleLacksIsAnError) {
    const std::string name = path("file.bin");
    writeFile(name, pattern(100, 2));
    std::FILE* reader = std::fopen(name.c_str(), "rb");
    ASSERT_NE(reader, nullptr);
    const Bytes bytes(10, 1);
    const platform::TransferCount written =
        platform::writeAt(platform::descriptorOf(reader), bytes, 0);
    std::fclose(reader);
    EXPECT_EQ(written.bytes, 0u);
    EXPECT_EQ(written.error, EACCES);
    EXPECT_EQ(readFile(name), pattern(100, 2));

    // A file opened for writing only, as a job's pending output is.
    std::FILE* writer = std::fopen(path("other.bin").c_str(), "wb");
    ASSERT_NE(writer, nullptr);
    Bytes buffer(10);
    const platform::TransferCount read =
        platform::readAt(platform::descriptorOf(writer), buffer, 0);
    std::fclose(writer);
    EXPECT_EQ(read.bytes, 0u);
    EXPECT_EQ(read.error, EACCES);
}

// Builds the expected output serially with the block functions, then requires the parallel
// transform to produce the same bytes with one worker and with three.
TEST_F(PositionedIoTest, SeveralWorkersGiveTheBytesOfOneBlockAtATime) {
    const idea::Key key{0x2b, 0xd6, 0x45, 0x9f, 0x82, 0xc5, 0xb3, 0x00,
                        0x95, 0x2c, 0x49, 0x10, 0x48, 0x81, 0xff, 0x48};
    const idea::SubkeyTable table = idea::encryptionTable(key);
    const std::string name = path("plain.bin");
    // The first size, 28677, ends in a partial 4096-byte piece and a partial block; the second,
    // 32768, divides evenly into both.
    for (const std::size_t size : {std::size_t{4096 * 7 + 5}, std::size_t{4096 * 8}}) {
        const Bytes plain = pattern(size, static_cast<std::uint32_t>(size));
        writeFile(name, plain);
        // Zero fill, then one block after another.
        Bytes expected = plain;
        // Rounds up to a multiple of 8: 28677 becomes 28680, adding three zero bytes, while 32768
        // stays as it is.
        expected.resize((size + 7) / 8 * 8, 0);
        for (std::size_t at = 0; at < expected.size(); at += idea::kBlockBytes) {
            // A view into expected, so blockToBytes below overwrites the plain bytes in place.
            const auto bytes = std::span(expected).subspan(at).first<idea::kBlockBytes>();
            idea::Block block = idea::blockFromBytes(bytes);
            idea::transformBlock(block, table);
            idea::blockToBytes(block, bytes);
        }
        for (const unsigned workers : {1u, 3u}) {
            SCOPED_TRACE(testing::Message() << size << " bytes, " << workers << " workers");
            std::FILE* input = std::fopen(name.c_str(), "rb");
            ASSERT_NE(input, nullptr);
            const std::string cipherName = path("cipher.bin");
            // Opening with "wb" empties the file, so the output of the previous worker count can't
            // pass for this one's.
            std::FILE* output = std::fopen(cipherName.c_str(), "wb");
            ASSERT_NE(output, nullptr);
            const jobs::ParallelTransform work{platform::descriptorOf(input),
                                               platform::descriptorOf(output), size, workers, 4096};
            std::vector<std::uint64_t> reports;
            const jobs::JobResult result =
                jobs::transformInParallel(work, table, [&](std::uint64_t done) {
                    reports.push_back(done);
                    return true;
                });
            std::fclose(input);
            std::fclose(output);
            EXPECT_EQ(result.outcome, jobs::Outcome::done);
            EXPECT_EQ(readFile(cipherName), expected);
            // One report per started 4096-byte piece: 8 for either size, whatever the number of
            // workers.
            EXPECT_EQ(reports.size(), (size + 4095) / 4096);
            // Progress counts input bytes, so the last report is 28677 and not the padded 28680.
            EXPECT_EQ(reports.back(), size);
        }
    }
}

}  // namespace

namespace {

// Every Windows failure reaches the reports through one map, whichever step met it.
TEST(ErrorNumbers, TheSystemsErrorsAsTheReportsNameThem) {
    struct Row {
        DWORD error;
        int number;
    };
    // Several system errors may share one number: both disk-full errors give ENOSPC, and a locked
    // range gives EACCES just as denied access does.
    for (const Row& row : {Row{ERROR_FILE_TOO_LARGE, EFBIG}, Row{ERROR_DISK_FULL, ENOSPC},
                           Row{ERROR_HANDLE_DISK_FULL, ENOSPC}, Row{ERROR_ACCESS_DENIED, EACCES},
                           Row{ERROR_LOCK_VIOLATION, EACCES}, Row{ERROR_INVALID_HANDLE, EBADF},
                           Row{ERROR_FILE_NOT_FOUND, ENOENT}, Row{ERROR_CRC, EIO}}) {
        // Names the row in a failure message, since the expectation below doesn't stop the loop.
        SCOPED_TRACE(row.error);
        EXPECT_EQ(platform::windows::errorNumberOf(row.error), row.number);
    }
}

}  // namespace
