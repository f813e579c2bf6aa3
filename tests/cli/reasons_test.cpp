// Why an input or a key file could not be used, as the command line says it: the step that
// failed and the system's own reason, met as an ordinary user meets them (root may enter
// any folder, so when the test runs as root the program runs as another user).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "child_process.h"
#include "cipher/idea.h"
#include "other_user.h"
#include "scratch.h"

namespace {

namespace fs = std::filesystem;
using test_support::Bytes;
using test_support::RunOptions;
using test_support::runProgram;
using test_support::writeFile;

struct ReasonCase {
    std::vector<std::string> words;
    std::string errors;  // the whole of standard error, in UTF-8
};

TEST(Reasons, AnInputOrKeyFileThatCannotBeUsedSaysTheStepAndTheSystemsReason) {
    const bool asOtherUser = test_support::canPlayOtherUser();
    const uid_t user = asOtherUser ? test_support::kOtherUser : ::geteuid();
    const gid_t group = asOtherUser ? test_support::kOtherGroup : ::getegid();
    test_support::FolderUnderTmp folder(user, group, 0755);
    writeFile(folder / "k.key", Bytes(16, 0x5a));
    writeFile(folder / "plain", test_support::patternBytes(100, 1));
    fs::create_directory(folder / "sub");
    // A folder its owner may read but not enter: what is inside cannot be reached.
    fs::create_directory(folder / "locked");
    writeFile(folder / "locked" / "in", Bytes(10, 1));
    writeFile(folder / "locked" / "k.key", Bytes(16, 2));
    for (const auto& entry : fs::recursive_directory_iterator(folder.path())) {
        ASSERT_EQ(::lchown(entry.path().c_str(), user, group), 0);
    }
    ASSERT_EQ(::chmod((folder / "locked").c_str(), 0600), 0);
    const std::string longName(5000, 'n');  // past the longest name the system takes

    // The child runs in C.UTF-8, whose language is English (the reasons are the C
    // library's English too).
    const std::string prefix = "ideacrypt: ";
    const std::string input = prefix + "Cannot open the input file: ";
    const std::string key = prefix + "Cannot open the key file: ";
    const std::vector<ReasonCase> cases = {
        {{"encrypt", "-k", "k.key", "sub", "out"}, input + "sub (Is a directory)\n"},
        {{"encrypt", "-k", "k.key", "locked/in", "out"}, input + "locked/in (Permission denied)\n"},
        {{"decrypt", "-k", "k.key", longName, "out"}, input + longName + " (File name too long)\n"},
        {{"encrypt", "-k", "k.key", "nothing", "out"},
         prefix + "Input file not found: nothing (No such file or directory)\n"},
        {{"encrypt", "-k", "sub", "plain", "out"}, key + "sub (Is a directory)\n"},
        {{"encrypt", "-k", "locked/k.key", "plain", "out"},
         key + "locked/k.key (Permission denied)\n"},
        {{"encrypt", "-k", longName, "plain", "out"}, key + longName + " (File name too long)\n"},
        {{"encrypt", "-k", "nothing", "plain", "out"},
         key + "nothing (No such file or directory)\n"},
    };
    RunOptions options;
    if (asOtherUser) {
        options.runAs = test_support::kOtherAccount;
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.errors.substr(0, 120));
        const auto run = runProgram(folder.path(), c.words, options);
        ASSERT_TRUE(run.exited);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.errors, c.errors);
        EXPECT_EQ(run.output, "");
        EXPECT_FALSE(fs::exists(folder / "out"));
        EXPECT_TRUE(test_support::temporaryFilesIn(folder.path()).empty());
    }
    ASSERT_EQ(::chmod((folder / "locked").c_str(), 0700), 0);  // so that it can be removed
}

}  // namespace
