// encryptFile and decryptFile run in process on string streams, on real files in a
// scratch folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "jobs/file_job.h"
#include "console/messages.h"
#include "scratch.h"

namespace {

namespace fs = std::filesystem;
using jobs_test::Bytes;
using jobs_test::readFile;
using jobs_test::writeFile;

const idea::Key kKey{0x2b, 0xd6, 0x45, 0x9f, 0x82, 0xc5, 0xb3, 0x00,
                     0x95, 0x2c, 0x49, 0x10, 0x48, 0x81, 0xff, 0x48};

using Job = void (*)(console::Console&, const jobs::FileJob&);

// Runs one job with `typed` as console input; returns what it wrote to the console.
std::string run(Job job, const fs::path& input, const fs::path& output,
                const std::string& typed = "") {
    std::istringstream in(typed);
    std::ostringstream out;
    console::Console console{in, out};
    job(console, jobs::FileJob{input.string(), output.string(), kKey});
    return out.str();
}

std::string text(std::string_view windows1251) {
    return console::toConsole(windows1251);
}

std::string listing(const idea::SubkeyTable& table) {
    std::istringstream in;
    std::ostringstream out;
    console::Console console{in, out};
    jobs::showSubkeys(console, table);
    return out.str();
}

std::string question(const fs::path& output, bool encrypting) {
    return text(std::string(console::msg::kOutputExists) + output.string()) +
           (encrypting ? "\n" : "") + text(console::msg::kOverwrite);
}

std::string failure(std::string_view message, const fs::path& name) {
    return text(std::string(message) + name.string() + "\n");
}

class FileJob : public ::testing::Test {
  protected:
    jobs_test::ScratchFolder folder;
    const std::string encryptListing = listing(idea::encryptionTable(kKey));
    const std::string decryptListing = listing(idea::decryptionTable(kKey));
    const std::string done = text(console::msg::kDone);
};

TEST_F(FileJob, EveryLengthEncryptsBlockByBlockAndDecryptsBack) {
    constexpr std::size_t kMiB = std::size_t{1} << 20;
    for (const std::size_t length :
         {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{8}, std::size_t{9},
          std::size_t{4096 + 5}, kMiB - 1, kMiB, kMiB + 3, 3 * kMiB + 5}) {
        SCOPED_TRACE(length);
        const Bytes plain = jobs_test::patternBytes(length, static_cast<std::uint32_t>(length));
        writeFile(folder / "plain", plain);
        EXPECT_EQ(run(jobs::encryptFile, folder / "plain", folder / "cipher"),
                  encryptListing + done);
        const Bytes cipher = readFile(folder / "cipher");
        EXPECT_EQ(cipher.size(), (length + 7) / 8 * 8);
        EXPECT_EQ(cipher, jobs_test::transformByBlocks(plain, idea::encryptionTable(kKey)));
        fs::remove(folder / "back");
        EXPECT_EQ(run(jobs::decryptFile, folder / "cipher", folder / "back"),
                  decryptListing + done);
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
        EXPECT_EQ(run(jobs::encryptFile, folder / "in", folder / "out", typed),
                  encryptListing + question(folder / "out", true));
        EXPECT_EQ(run(jobs::decryptFile, folder / "in", folder / "out", typed),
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
    EXPECT_EQ(run(jobs::encryptFile, folder / "in", folder / "old", "y"),
              encryptListing + question(folder / "old", true) + done);
    EXPECT_EQ(static_cast<unsigned>(fs::status(folder / "old").permissions()), 0741u);

    const mode_t previous = ::umask(027);
    EXPECT_EQ(run(jobs::encryptFile, folder / "in", folder / "new"), encryptListing + done);
    ::umask(previous);
    EXPECT_EQ(static_cast<unsigned>(fs::status(folder / "new").permissions()), 0640u);
    EXPECT_EQ(readFile(folder / "old"), readFile(folder / "new"));
}

TEST_F(FileJob, TheSameNameReplacesTheInputWithoutAQuestion) {
    const Bytes plain = jobs_test::patternBytes(3 * (1 << 20) + 1, 5);
    writeFile(folder / "data", plain);
    EXPECT_EQ(run(jobs::encryptFile, folder / "data", folder / "data"), encryptListing + done);
    EXPECT_EQ(readFile(folder / "data"),
              jobs_test::transformByBlocks(plain, idea::encryptionTable(kKey)));
}

TEST_F(FileJob, AHardLinkToTheInputIsAnotherNameAndYesIsSafe) {
    const Bytes plain = jobs_test::patternBytes(1000, 6);
    writeFile(folder / "data", plain);
    fs::create_hard_link(folder / "data", folder / "alias");
    EXPECT_EQ(run(jobs::encryptFile, folder / "data", folder / "alias", "y"),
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
    EXPECT_EQ(run(jobs::encryptFile, folder / "in", folder / "first", "y"),
              encryptListing + question(folder / "first", true) + done);
    EXPECT_EQ(readFile(folder / "sub" / "real"), expected);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder / "first")));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder / "sub" / "middle")));

    // A link to a file not yet made: no question, the file is made where the link points.
    fs::create_symlink("made-later", folder / "dangling");
    EXPECT_EQ(run(jobs::encryptFile, folder / "in", folder / "dangling"), encryptListing + done);
    EXPECT_EQ(readFile(folder / "made-later"), expected);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder / "dangling")));
}

TEST_F(FileJob, AMissingInputOrADirectoryIsReportedBeforeAnythingElse) {
    fs::create_directory(folder / "dir");
    EXPECT_EQ(run(jobs::encryptFile, folder / "none", folder / "out"),
              failure(console::msg::kInputNotFound, folder / "none"));
    EXPECT_EQ(run(jobs::decryptFile, folder / "dir", folder / "out"),
              failure(console::msg::kInputNotFound, folder / "dir"));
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
    EXPECT_EQ(run(jobs::encryptFile, "/proc/self/mem", folder / "out", "y"),
              failure(console::msg::kInputNotRead, "/proc/self/mem"));
    EXPECT_EQ(readFile(folder / "out"), Bytes(9, 9));
}

TEST_F(FileJob, AnOutputThatCannotBeMadeIsReportedAndLeavesNothing) {
    writeFile(folder / "in", jobs_test::patternBytes(20, 7));
    fs::create_directory(folder / "dir");
    writeFile(folder / "dir" / "inside", Bytes(1, 1));
    for (const fs::path& output :
         {folder / "dir", folder / "missing" / "out", folder / "in" / "out"}) {
        SCOPED_TRACE(output);
        EXPECT_EQ(run(jobs::encryptFile, folder / "in", output),
                  encryptListing + failure(console::msg::kOutputNotWritten, output));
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
    const std::string shown = run(jobs::encryptFile, folder / "in", folder / "pipe", "y");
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

TEST_F(FileJob, ALongNameStillGetsATemporaryFileBesideIt) {
    const std::string name(250, 'n');
    writeFile(folder / "in", jobs_test::patternBytes(20, 7));
    writeFile(folder / name, Bytes(2, 2));
    EXPECT_EQ(run(jobs::encryptFile, folder / "in", folder / name, "y"),
              encryptListing + question(folder / name, true) + done);
    EXPECT_EQ(readFile(folder / name),
              jobs_test::transformByBlocks(readFile(folder / "in"), idea::encryptionTable(kKey)));
}

}  // namespace
