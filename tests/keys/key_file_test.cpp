/*
 * Checks that saving a key writes its sixteen raw bytes for the owner alone, and that loading
 * takes them back or leaves the caller's key untouched. The fixture gives each test a folder of
 * its own, and its helpers read and write there with standard streams and stat, so neither saving
 * nor loading is judged by its own counterpart. Only the last test joins the two.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "cipher/idea.h"
#include "keys/key_file.h"
#include "save_key_file.h"

namespace {

namespace fs = std::filesystem;

// A fresh folder per test, removed afterwards.
class KeyFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Test name and process id together keep tests running at the same time in separate
        // processes out of each other's folders.
        dir_ = fs::temp_directory_path() / (std::string("ideacrypt-key-file-") + info->name() +
                                            "-" + std::to_string(::getpid()));
        // A run that was cut short may have left a folder under the same name.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    void writeFile(const std::string& name, const std::string& bytes) const {
        // The temporary stream closes at the end of the statement, so the bytes are in the file
        // before the test goes on.
        std::ofstream(path(name), std::ios::binary) << bytes;
    }
    std::string readFile(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    unsigned mode(const std::string& name) const {
        struct stat status {};
        EXPECT_EQ(::stat(path(name).c_str(), &status), 0);
        // Drops the file type bits and keeps the permissions with setuid, setgid and sticky, so a
        // stray special bit also fails a comparison with 0600.
        return status.st_mode & 07777;
    }

  private:
    fs::path dir_;
};

// The zero, the newline and 255 are bytes that code treating the key as text would cut short or
// misread.
const idea::Key kKeyWithZeroAndNewline = {'k', 0, 255, '\n', 1, 2,  3,  4,
                                          5,   6, 7,   8,    9, 10, 11, 254};
// The size is passed because a string built from the pointer alone would end at the zero after
// 'k', one byte long.
const std::string kKeyBytes(reinterpret_cast<const char*>(kKeyWithZeroAndNewline.data()),
                            kKeyWithZeroAndNewline.size());

TEST_F(KeyFileTest, SavesExactlySixteenRawBytesForTheOwnerOnly) {
    const mode_t old = ::umask(0);  // even the most permissive umask gives 0600
    ASSERT_TRUE(test_support::saveKeyFileAt(path("new.key"), kKeyWithZeroAndNewline));
    ::umask(old);
    EXPECT_EQ(readFile("new.key"), kKeyBytes);
    EXPECT_EQ(mode("new.key"), 0600u);
}

TEST_F(KeyFileTest, ReplacesAnExistingFileAndMakesItOwnerOnly) {
    // Longer than a key, so any old content left behind the sixteen new bytes would show.
    writeFile("old.key", std::string(100, 'x'));
    // Set by chmod because the umask may have taken bits away when the file was created.
    ASSERT_EQ(::chmod(path("old.key").c_str(), 0666), 0);
    ASSERT_TRUE(test_support::saveKeyFileAt(path("old.key"), kKeyWithZeroAndNewline));
    EXPECT_EQ(readFile("old.key"), kKeyBytes);
    EXPECT_EQ(mode("old.key"), 0600u);
}

TEST_F(KeyFileTest, SaveFailsWhereNoFileCanBeMade) {
    fs::create_directory(path("folder"));
    EXPECT_FALSE(test_support::saveKeyFileAt(path("folder"), kKeyWithZeroAndNewline));
    EXPECT_FALSE(test_support::saveKeyFileAt(path("missing/dir/k.key"), kKeyWithZeroAndNewline));
    EXPECT_FALSE(test_support::saveKeyFileAt("", kKeyWithZeroAndNewline));
}

TEST_F(KeyFileTest, SaveRefusesDevicesAndLeavesTheirModeAlone) {
    // Not a regular file: nothing is saved, and the device keeps its permissions.
    struct stat before {};
    ASSERT_EQ(::stat("/dev/null", &before), 0);
    EXPECT_FALSE(test_support::saveKeyFileAt("/dev/null", kKeyWithZeroAndNewline));
    struct stat after {};
    ASSERT_EQ(::stat("/dev/null", &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
}

TEST_F(KeyFileTest, LoadTakesTheFirstSixteenBytes) {
    writeFile("long.key", kKeyBytes + "TAIL");
    idea::Key key{};
    ASSERT_TRUE(keys::loadKeyFile(path("long.key"), key));
    EXPECT_EQ(key, kKeyWithZeroAndNewline);

    writeFile("exact.key", kKeyBytes);
    // Cleared so that the second load cannot pass on the first one's result.
    key = {};
    ASSERT_TRUE(keys::loadKeyFile(path("exact.key"), key));
    EXPECT_EQ(key, kKeyWithZeroAndNewline);
}

TEST_F(KeyFileTest, FailedLoadLeavesTheKeyAsItWas) {
    // One byte short of a key, the nearest miss.
    writeFile("short.key", kKeyBytes.substr(0, 15));
    writeFile("empty.key", "");
    fs::create_directory(path("folder"));
    // The other ten bytes are zero. Both a partly copied key and a cleared one would differ from
    // this.
    const idea::Key before = {'b', 'e', 'f', 'o', 'r', 'e'};
    for (const std::string name : {"short.key", "empty.key", "folder", "missing.key"}) {
        idea::Key key = before;
        EXPECT_FALSE(keys::loadKeyFile(path(name), key)) << name;
        EXPECT_EQ(key, before) << name;
    }
}

TEST_F(KeyFileTest, SavedKeyLoadsBack) {
    ASSERT_TRUE(test_support::saveKeyFileAt(path("round.key"), kKeyWithZeroAndNewline));
    idea::Key key{};
    ASSERT_TRUE(keys::loadKeyFile(path("round.key"), key));
    EXPECT_EQ(key, kKeyWithZeroAndNewline);
}

}  // namespace
