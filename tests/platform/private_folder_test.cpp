// The private folder of a pending output (platform/posix/private_folder.h), its steps taken
// one by one: what each leaves on the disk, what goes when the object goes at any stage,
// what an interrupt at any stage leaves, and a folder put at its name the instant it was
// made (through the test hook of that moment), which is neither used nor removed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "access_lists.h"
#include "file_access.h"
#include "output_hooks.h"
#include "platform/posix/private_folder.h"
#include "platform/system_handle.h"

namespace {

namespace fs = std::filesystem;
using platform::SystemHandle;
using platform::posix::PrivateFolder;
using Stage = PrivateFolder::Stage;

// The output's name in the test's folder.
const std::string kOutput = "out";

std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

bool writeAll(const SystemHandle& file, const std::string& text) {
    return ::write(file.get(), text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

// The folder the output goes to, fresh for each test and open as the place's walk holds it.
class PrivateFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "ideacrypt-private-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        held = SystemHandle(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        ASSERT_TRUE(held.isOpen());
    }

    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    // What the output's folder holds, sorted.
    std::vector<std::string> entries() const { return test_support::namesIn(folder); }

    // The private folders of the output in it.
    std::vector<std::string> privateFolders() const {
        std::vector<std::string> names;
        for (const std::string& name : entries()) {
            if (PrivateFolder::isNameFor(name, kOutput)) {
                names.push_back(name);
            }
        }
        return names;
    }

    // The private folder through its steps up to `stage`, `bytes` written into its file.
    void takeStepsTo(PrivateFolder& made, Stage stage, const std::string& bytes) const {
        ASSERT_EQ(made.make(held.get(), kOutput), 0);
        if (stage == Stage::made) {
            return;
        }
        int error = 0;
        const SystemHandle file = made.createFile(0600, error);
        ASSERT_TRUE(file.isOpen()) << error;
        ASSERT_TRUE(writeAll(file, bytes));
        if (stage == Stage::emptied) {
            ASSERT_EQ(made.moveFileToNewName(kOutput), 0);
        }
        ASSERT_EQ(made.stage(), stage);
    }

    fs::path folder;
    SystemHandle held;
};

TEST_F(PrivateFolderTest, EachStepLeavesWhatItSays) {
    struct Case {
        const char* what;
        const char* existing;  // what the output's name holds before the move; null: nothing
        int (PrivateFolder::*move)(const std::string&);
    };
    for (const Case& c : {Case{"to a new name", nullptr, &PrivateFolder::moveFileToNewName},
                          Case{"over a file", "old", &PrivateFolder::moveFileOver}}) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder / kOutput);
        if (c.existing != nullptr) {
            writeText(folder / kOutput, c.existing);
        }
        PrivateFolder made;
        EXPECT_EQ(made.stage(), Stage::none);

        // Made: one folder of the output's, the user's alone, empty, and locked.
        ASSERT_EQ(made.make(held.get(), kOutput), 0);
        EXPECT_EQ(made.stage(), Stage::made);
        const std::vector<std::string> folders = privateFolders();
        ASSERT_EQ(folders.size(), 1u);
        const fs::path inside = folder / folders[0];
        struct stat status {};
        ASSERT_EQ(::lstat(inside.c_str(), &status), 0);
        EXPECT_TRUE(S_ISDIR(status.st_mode));
        EXPECT_EQ(status.st_mode & 07777, 0700u);
        EXPECT_EQ(status.st_uid, ::geteuid());
        EXPECT_TRUE(fs::is_empty(inside));
        {
            const SystemHandle other(::open(inside.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            ASSERT_TRUE(other.isOpen());
            EXPECT_NE(::flock(other.get(), LOCK_EX | LOCK_NB), 0);
            EXPECT_EQ(errno, EWOULDBLOCK);
        }

        // The file: in the folder, and the folder alone holds it.
        int error = 0;
        {
            const SystemHandle file = made.createFile(0600, error);
            ASSERT_TRUE(file.isOpen()) << error;
            EXPECT_EQ(made.stage(), Stage::holdsFile);
            ASSERT_TRUE(writeAll(file, "new"));
        }
        EXPECT_EQ(read(inside / kOutput), "new");

        // Moved out: the name holds it, the folder is empty.
        ASSERT_EQ((made.*c.move)(kOutput), 0);
        EXPECT_EQ(made.stage(), Stage::emptied);
        EXPECT_EQ(read(folder / kOutput), "new");
        EXPECT_TRUE(fs::is_empty(inside));

        // Removed: the name alone is left.
        made.remove();
        EXPECT_EQ(made.stage(), Stage::none);
        EXPECT_EQ(entries(), std::vector<std::string>{kOutput});
    }
}

TEST_F(PrivateFolderTest, WhatIsLeftOfItGoesWithTheObject) {
    struct Case {
        const char* what;
        Stage stage;                    // reached before the object goes
        std::vector<std::string> left;  // what the output's folder then holds
    };
    for (const Case& c :
         {Case{"made", Stage::made, {}}, Case{"holding its file", Stage::holdsFile, {}},
          Case{"emptied", Stage::emptied, {kOutput}}}) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder / kOutput);
        {
            PrivateFolder made;
            takeStepsTo(made, c.stage, "partial");
            ASSERT_EQ(privateFolders().size(), 1u);
        }
        EXPECT_EQ(entries(), c.left);
    }
}

TEST_F(PrivateFolderTest, ANameTakenMeanwhileIsNotReplaced) {
    PrivateFolder made;
    takeStepsTo(made, Stage::holdsFile, "new");
    writeText(folder / kOutput, "appeared");
    EXPECT_EQ(made.moveFileToNewName(kOutput), EEXIST);
    EXPECT_EQ(made.stage(), Stage::holdsFile);
    EXPECT_EQ(read(folder / kOutput), "appeared");
    made.remove();
    EXPECT_EQ(entries(), std::vector<std::string>{kOutput});
    EXPECT_EQ(read(folder / kOutput), "appeared");
}

TEST_F(PrivateFolderTest, WhatWasPutAtItsNameLaterStaysWhenTheObjectGoes) {
    // Once made, the folder is renamed away and another, empty, put at its name, as another
    // user with write access to the output's folder could: the removal checks that the name
    // still holds the folder held, so the other stays, and so does ours, empty where it went.
    for (const Stage stage : {Stage::made, Stage::holdsFile, Stage::emptied}) {
        SCOPED_TRACE(static_cast<int>(stage));
        fs::remove_all(folder / kOutput);
        fs::remove_all(folder / "ours");
        std::string name;
        {
            PrivateFolder made;
            takeStepsTo(made, stage, "partial");
            const std::vector<std::string> folders = privateFolders();
            ASSERT_EQ(folders.size(), 1u);
            name = folders[0];
            fs::rename(folder / name, folder / "ours");
            fs::create_directory(folder / name);
        }
        EXPECT_TRUE(fs::is_directory(fs::symlink_status(folder / name)));
        EXPECT_TRUE(fs::is_empty(folder / "ours"));
        fs::remove_all(folder / name);
    }
}

// Each step in order: no step is taken out of turn, and nothing is made by one.
TEST_F(PrivateFolderTest, AStepOutOfTurnDoesNothing) {
    PrivateFolder made;
    int error = 0;
    EXPECT_FALSE(made.createFile(0600, error).isOpen());
    EXPECT_EQ(error, EINVAL);
    EXPECT_EQ(made.moveFileToNewName(kOutput), EINVAL);
    EXPECT_TRUE(entries().empty());
    ASSERT_EQ(made.make(held.get(), kOutput), 0);
    EXPECT_EQ(made.make(held.get(), kOutput), EINVAL);
    EXPECT_EQ(made.moveFileOver(kOutput), EINVAL);
    EXPECT_EQ(privateFolders().size(), 1u);
    EXPECT_EQ(entries().size(), 1u);
}

// A default access list that gives another user (65534) what is made in the folder, with
// more named entries than fit the first kilobyte the kernel is asked for, as a big group
// folder's list may have.
std::string longDefaultListForAnotherUser() {
    using test_support::AccessEntry;
    std::vector<AccessEntry> entries = {{0x01, 07, 0xffffffff}};
    for (std::uint32_t user = 5000; user < 5140; ++user) {
        entries.emplace_back(0x02, 04, user);
    }
    entries.emplace_back(0x02, 06, 65534);
    entries.emplace_back(0x04, 0, 0xffffffff);
    entries.emplace_back(0x10, 06, 0xffffffff);
    entries.emplace_back(0x20, 0, 0xffffffff);
    return test_support::accessList(entries);
}

TEST_F(PrivateFolderTest, AFolderPutAtItsNameBeforeTheCheckIsNeitherUsedNorRemoved) {
    // The instant the folder exists, it is renamed away and something else is put at its
    // name, as another user with write access to the output's folder could: a folder that
    // is not private, one that is but holds a file, a link to an empty private folder, an
    // empty private folder of the user's whose default access list (however long) or
    // set-group-id bit would give what is made in it to someone the output's folder gives
    // nothing.
    struct Case {
        const char* what;
        std::function<void(const fs::path& at)> put;
        bool holdsTheirFile;     // what is put there holds a file of theirs
        bool needsRoot = false;  // to give a folder another group
    };
    const fs::path elsewhere = folder / "elsewhere";
    const std::vector<Case> cases = {
        {"a folder others may read",
         [](const fs::path& at) {
             fs::create_directory(at);
             fs::permissions(at, fs::perms::owner_all | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read |
                                     fs::perms::others_exec);
         },
         false},
        {"a private folder holding a file",
         [](const fs::path& at) {
             fs::create_directory(at);
             fs::permissions(at, fs::perms::owner_all);
             writeText(at / kOutput, "theirs");
         },
         true},
        {"a link to an empty private folder",
         [&](const fs::path& at) {
             fs::create_directory(elsewhere);
             fs::permissions(elsewhere, fs::perms::owner_all);
             fs::create_directory_symlink(elsewhere, at);
         },
         false},
        {"an empty private folder whose long default access list gives another user its files",
         [](const fs::path& at) {
             fs::create_directory(at);
             fs::permissions(at, fs::perms::owner_all);
             const std::string list = longDefaultListForAnotherUser();
             ASSERT_GT(list.size(), 1024u);
             ASSERT_EQ(
                 ::setxattr(at.c_str(), "system.posix_acl_default", list.data(), list.size(), 0), 0)
                 << errno;
         },
         false},
        {"an empty private folder that gives what is made in it another group",
         [](const fs::path& at) {
             fs::create_directory(at);
             ASSERT_EQ(::chown(at.c_str(), static_cast<uid_t>(-1), 65534), 0) << errno;
             ASSERT_EQ(::chmod(at.c_str(), S_ISGID | S_IRWXU), 0) << errno;
         },
         false, true},
    };
    for (const Case& c : cases) {
        if (c.needsRoot && ::geteuid() != 0) {
            continue;  // only root may give a folder a group it is not in
        }
        SCOPED_TRACE(c.what);
        fs::remove_all(folder / "ours");
        fs::remove_all(elsewhere);
        std::string name;
        struct stat putThere {};
        {
            // The instant the folder exists, what the case puts there takes its place.
            const test_support::HookAt another(
                test_support::OutputMoment::afterPrivateFolderMade, [&] {
                    const std::vector<std::string> made = privateFolders();
                    ASSERT_EQ(made.size(), 1u);
                    name = made[0];
                    fs::rename(folder / name, folder / "ours");
                    c.put(folder / name);
                    ASSERT_EQ(::lstat((folder / name).c_str(), &putThere), 0);
                });
            PrivateFolder made;
            EXPECT_NE(made.make(held.get(), kOutput), 0);
            EXPECT_EQ(made.stage(), Stage::none);
        }
        ASSERT_FALSE(name.empty());

        // What was put there is still there, as it was; so is ours, empty where it went.
        struct stat after {};
        ASSERT_EQ(::lstat((folder / name).c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, putThere.st_ino);
        EXPECT_EQ(after.st_mode, putThere.st_mode);
        if (c.holdsTheirFile) {
            EXPECT_EQ(read(folder / name / kOutput), "theirs");
            EXPECT_EQ(std::distance(fs::directory_iterator(folder / name), {}), 1);
        } else if (S_ISDIR(after.st_mode)) {
            EXPECT_TRUE(fs::is_empty(folder / name));
        } else {
            EXPECT_TRUE(fs::is_empty(elsewhere));
        }
        EXPECT_TRUE(fs::is_empty(folder / "ours"));
        // No other attempt was made under another name.
        EXPECT_EQ(privateFolders(), std::vector<std::string>{name});
        fs::remove_all(folder / name);
    }
}

// The program's own handler for SIGINT, in the child: it ends it with this status, so that
// the parent tells it from the removal's handler, which ends it by the signal.
constexpr int kOwnHandlerStatus = 7;
void ownHandler(int) {
    ::_exit(kOwnHandlerStatus);
}

TEST_F(PrivateFolderTest, AnInterruptRemovesWhatIsLeftAtEachStage) {
    struct Case {
        const char* what;
        Stage stage;   // reached when the interrupt comes
        bool removed;  // and remove() was called before it
        // Before it, another user with write access to the output's folder renamed the
        // private folder to "ours" and put an empty folder of theirs at its name, which
        // stays: the handler removes by the name only what the name still holds.
        bool renamedAway;
        std::vector<std::string> left;  // what the output's folder then holds, theirs aside
    };
    for (const Case& c :
         {Case{"made", Stage::made, false, false, {}},
          Case{"holding its file", Stage::holdsFile, false, false, {}},
          Case{"emptied", Stage::emptied, false, false, {kOutput}},
          Case{"removed", Stage::emptied, true, false, {kOutput}},
          Case{"made, renamed away", Stage::made, false, true, {"ours"}},
          Case{"holding its file, renamed away", Stage::holdsFile, false, true, {"ours"}},
          Case{"emptied, renamed away", Stage::emptied, false, true, {"ours", kOutput}}}) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder / kOutput);
        fs::remove_all(folder / "ours");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::signal(SIGINT, ownHandler);
            PrivateFolder made;
            takeStepsTo(made, c.stage, "partial");
            if (::testing::Test::HasFatalFailure()) {
                ::_exit(1);
            }
            if (c.removed) {
                made.remove();
            }
            if (c.renamedAway) {
                const std::vector<std::string> folders = privateFolders();
                if (folders.size() != 1 ||
                    ::rename((folder / folders[0]).c_str(), (folder / "ours").c_str()) != 0 ||
                    ::mkdir((folder / folders[0]).c_str(), 0700) != 0) {
                    ::_exit(1);
                }
            }
            ::raise(SIGINT);
            ::_exit(0);  // not reached: the signal ends the child, one way or the other
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        if (c.removed) {
            // Nothing is armed any more, and the handler the program had is back.
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), kOwnHandlerStatus);
        } else {
            ASSERT_TRUE(WIFSIGNALED(status));
            EXPECT_EQ(WTERMSIG(status), SIGINT);
        }
        std::vector<std::string> left = entries();
        if (c.renamedAway) {
            // Theirs is still at the name, and ours is emptied where it went.
            const std::vector<std::string> theirs = privateFolders();
            ASSERT_EQ(theirs.size(), 1u);
            left.erase(std::find(left.begin(), left.end(), theirs[0]));
            EXPECT_TRUE(fs::is_empty(folder / theirs[0]));
            EXPECT_TRUE(fs::is_empty(folder / "ours"));
            fs::remove_all(folder / theirs[0]);
        }
        EXPECT_EQ(left, c.left);
        if (c.stage == Stage::emptied) {
            EXPECT_EQ(read(folder / kOutput), "partial");
        }
    }
}

}  // namespace
