// A key file that others could have written is used, with one warning line on standard
// error, as ssh warns of a private key others may read: a file its group or anyone may
// write, another user's file, a device. A file or a pipe of the user's own (`-k <(...)`)
// gets no warning.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "child_process.h"
#include "cipher/idea.h"
#include "other_user.h"
#include "scratch.h"
#include "test_key.h"

namespace {

namespace fs = std::filesystem;
using test_support::Bytes;
using test_support::readFile;
using test_support::RunOptions;
using test_support::writeFile;

using test_support::kKey;

// The child runs in C.UTF-8, whose language is English.
const std::string kOthersMayWrite = "ideacrypt: Warning: other users may change the key file: ";

struct WarningCase {
    std::string what;
    mode_t mode;              // of the key file k.key
    bool othersFile;          // k.key belongs to the other user
    std::string keyArgument;  // what follows -k
    idea::Key key;            // the key the job must use
    std::string warning;      // all of standard error
};

TEST(KeyFileWarning, AKeyFileOthersCouldHaveWrittenIsUsedWithOneWarning) {
    const std::vector<WarningCase> cases = {
        {"own, owner-only", 0600, false, "k.key", kKey, ""},
        {"own, others may read", 0644, false, "k.key", kKey, ""},
        {"own, group may write", 0620, false, "k.key", kKey, kOthersMayWrite + "k.key\n"},
        {"own, anyone may write", 0602, false, "k.key", kKey, kOthersMayWrite + "k.key\n"},
        {"another user's", 0600, true, "k.key", kKey, kOthersMayWrite + "k.key\n"},
    };
    const Bytes plain = test_support::patternBytes(1000, 5);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.othersFile && !test_support::canPlayOtherUser()) {
            continue;  // giving a file away needs root (as in CI)
        }
        test_support::ScratchFolder folder;
        writeFile(folder / "k.key", Bytes(kKey.begin(), kKey.end()));
        writeFile(folder / "plain", plain);
        ASSERT_EQ(::chmod((folder / "k.key").c_str(), c.mode), 0);
        if (c.othersFile) {
            ASSERT_EQ(::chown((folder / "k.key").c_str(), test_support::kOtherUser,
                              test_support::kOtherGroup),
                      0);
        }
        const auto run = test_support::runProgram(folder.path(),
                                                  {"encrypt", "-k", c.keyArgument, "plain", "out"});
        ASSERT_TRUE(run.exited);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.errors, c.warning);
        EXPECT_EQ(readFile(folder / "out"),
                  test_support::transformByBlocks(plain, idea::encryptionTable(c.key)));
    }
}

TEST(KeyFileWarning, ALongKeyFileOthersMayWriteIsRefusedWithItsOneLine) {
    test_support::ScratchFolder folder;
    Bytes longKey(kKey.begin(), kKey.end());
    longKey.resize(longKey.size() + 3, 'x');  // the key, then more
    writeFile(folder / "long.key", longKey);
    ASSERT_EQ(::chmod((folder / "long.key").c_str(), 0602), 0);
    const Bytes plain = test_support::patternBytes(100, 7);
    writeFile(folder / "plain", plain);
    const auto run =
        test_support::runProgram(folder.path(), {"encrypt", "-k", "long.key", "plain", "out"});
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.status, 1);
    // No key was taken from it, so there is nothing to warn of.
    EXPECT_EQ(run.errors, "ideacrypt: The key file is not 16 bytes long: long.key (19 bytes)\n");
    EXPECT_FALSE(fs::exists(folder / "out"));
}

TEST(KeyFileWarning, AKeyFromProcessSubstitutionIsAPipeOfTheUsersOwnAndWorksQuietly) {
    // As the user running the test, and as an ordinary user when it runs as root: the
    // program reopens the pipe through /dev/fd, which must work for it as for any program.
    std::vector<bool> users{false};
    if (test_support::canPlayOtherUser()) {
        users.push_back(true);
    }
    const Bytes plain = test_support::patternBytes(1000, 6);
    for (const bool asOtherUser : users) {
        SCOPED_TRACE(asOtherUser ? "as another user" : "as the test's user");
        test_support::FolderUnderTmp folder(asOtherUser ? test_support::kOtherUser : ::geteuid(),
                                            asOtherUser ? test_support::kOtherGroup : ::getegid(),
                                            0700);
        writeFile(folder / "plain", plain);
        writeFile(folder / "k.key", Bytes(kKey.begin(), kKey.end()));
        if (asOtherUser) {
            for (const char* name : {"plain", "k.key"}) {
                ASSERT_EQ(::chown((folder / name).c_str(), test_support::kOtherUser,
                                  test_support::kOtherGroup),
                          0);
            }
        }
        RunOptions options;
        if (asOtherUser) {
            options.runAs = test_support::kOtherAccount;
        }
        const std::string command = std::string("exec '") + test_support::programPath() +
                                    "' encrypt -k <(cat k.key) plain out";
        const auto run =
            test_support::runCommand("/bin/bash", folder.path(), {"-c", command}, options);
        ASSERT_TRUE(run.exited);
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(run.errors, "");
        EXPECT_EQ(readFile(folder / "out"),
                  test_support::transformByBlocks(plain, idea::encryptionTable(kKey)));
    }
}

}  // namespace
