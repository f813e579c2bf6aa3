// A file larger than any 32-bit size, made sparse so that it costs no disk: it encrypts
// to the right length in a few MiB of memory, and decrypts back to the same zero bytes
// (the decryption goes into a pipe, so only the encrypted file takes disk space).
#include <gtest/gtest.h>

#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "child_process.h"
#include "scratch.h"
#include "terminal/messages.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kSize = std::uint64_t{5} << 30;
constexpr long kMemoryLimitKiB = 32 * 1024;
const std::string kDone = test_support::shownByChild(terminal::msg::kDone);

struct PipeContent {
    std::uint64_t bytes = 0;
    std::uint64_t nonZero = 0;
};

PipeContent readAll(const fs::path& pipe) {
    PipeContent content;
    const int fd = ::open(pipe.c_str(), O_RDONLY);
    if (fd < 0) {
        return content;
    }
    std::vector<unsigned char> buffer(1 << 20);
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n <= 0) {
            break;
        }
        content.bytes += static_cast<std::uint64_t>(n);
        for (ssize_t i = 0; i < n; ++i) {
            content.nonZero += buffer[static_cast<std::size_t>(i)] != 0;
        }
    }
    ::close(fd);
    return content;
}

TEST(LargeFile, FiveGibibytesEncryptInLittleMemoryAndDecryptBack) {
    test_support::ScratchFolder folder;
    {
        const int fd = ::open((folder / "sparse").c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(kSize)), 0);
        ::close(fd);
    }

    const auto encryption = test_support::runProgram(
        folder.path(), {}, {.input = "2\nsparse\nsparse.enc\ny\n4\n", .measurePeakMemory = true});
    ASSERT_TRUE(encryption.exited && encryption.status == 0);
    ASSERT_NE(encryption.output.find(kDone), std::string::npos);
    ASSERT_EQ(fs::file_size(folder / "sparse.enc"), kSize);
    EXPECT_LT(encryption.peakKiB, kMemoryLimitKiB);
    std::printf("encryption: peak resident set %ld KiB\n", encryption.peakKiB);

    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
    PipeContent decrypted;
    std::thread reader([&] { decrypted = readAll(folder / "pipe"); });
    const auto decryption = test_support::runProgram(
        folder.path(), {}, {.input = "3\nsparse.enc\npipe\ny\ny\n4\n", .measurePeakMemory = true});
    // Should the program not have opened the pipe, this lets the reader see its end.
    const int unblock = ::open((folder / "pipe").c_str(), O_WRONLY | O_NONBLOCK);
    if (unblock >= 0) {
        ::close(unblock);
    }
    reader.join();
    ASSERT_TRUE(decryption.exited && decryption.status == 0);
    EXPECT_NE(decryption.output.find(kDone), std::string::npos);
    EXPECT_EQ(decrypted.bytes, kSize);
    EXPECT_EQ(decrypted.nonZero, 0u);
    EXPECT_LT(decryption.peakKiB, kMemoryLimitKiB);
    std::printf("decryption: peak resident set %ld KiB\n", decryption.peakKiB);
}

}  // namespace
