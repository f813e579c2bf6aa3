// A folder the user may pass through and write but not read (mode 0333, their own or one
// open to all): a new output, a replaced one and a key file are written there as any other
// tool writes there. Played by an ordinary user (root may read any folder).
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "accepting_events.h"
#include "jobs/file_job.h"
#include "keys/key_file.h"
#include "other_user.h"
#include "save_key_file.h"
#include "scratch.h"
#include "test_key.h"

namespace {

namespace fs = std::filesystem;
using test_support::Bytes;
using test_support::FolderUnderTmp;
using test_support::kOtherGroup;
using test_support::kOtherUser;
using test_support::readFile;
using test_support::writeFile;

using test_support::kKey;
const Bytes kPlain = test_support::patternBytes(70000, 51);

// What any tool does there: a file made by name, then removed. The scene is as described
// only if the user can do this but cannot list the folder.
std::string whatAnyToolCanDo(const fs::path& folder) {
    const int made = ::open((folder / "probe").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    const bool written =
        made >= 0 && ::close(made) == 0 && ::unlink((folder / "probe").c_str()) == 0;
    DIR* const listing = ::opendir(folder.c_str());
    if (listing != nullptr) {
        ::closedir(listing);
    }
    const bool listed = listing != nullptr;
    return std::string(written ? "writes" : "cannot write") + (listed ? ", lists" : "");
}

TEST(PassThroughFolder, TakesOutputsAndKeyFiles) {
    if (!test_support::canPlayOtherUser()) {
        GTEST_SKIP() << "playing another user needs root (as in CI)";
    }
    struct Case {
        const char* what;
        uid_t folderOwner;
        bool existed;  // the output replaces a file of theirs (mode 0640)
        bool keyFile;  // a key file saved, else a job's output
    };
    const std::vector<Case> cases = {
        {"their own folder, a new output", kOtherUser, false, false},
        {"their own folder, a replaced output", kOtherUser, true, false},
        {"their own folder, a key file", kOtherUser, false, true},
        {"root's folder open to all, a new output", 0, false, false},
        {"root's folder open to all, a replaced output", 0, true, false},
        {"root's folder open to all, a key file", 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FolderUnderTmp own{kOtherUser, kOtherGroup, 0755};
        FolderUnderTmp passThrough{c.folderOwner, c.folderOwner == 0 ? 0 : kOtherGroup, 0333};
        writeFile(own / "in", kPlain);
        ASSERT_EQ(::chmod((own / "in").c_str(), 0644), 0);
        const fs::path output = passThrough / "out";
        if (c.existed) {
            writeFile(output, Bytes(6, 6));
            ASSERT_EQ(::chown(output.c_str(), kOtherUser, kOtherGroup), 0);
            ASSERT_EQ(::chmod(output.c_str(), 0640), 0);
        }

        const auto outcome = test_support::asOtherUser([&] {
            const std::string scene = whatAnyToolCanDo(passThrough.path());
            if (c.keyFile) {
                return scene + ": " +
                       (test_support::saveKeyFileAt(output.string(), kKey) ? "saved" : "failed");
            }
            test_support::AcceptingEvents events;
            const jobs::JobResult result = jobs::encryptFile(
                jobs::FileJob{(own / "in").string(), output.string(), kKey}, events);
            if (result.outcome != jobs::Outcome::failed) {
                return scene + ": " + std::to_string(static_cast<int>(result.outcome));
            }
            return scene + ": failed at step " +
                   std::to_string(static_cast<int>(result.failure.step)) + "/" +
                   std::to_string(result.failure.error);
        });
        EXPECT_EQ(outcome, std::string("writes: ") +
                               (c.keyFile ? "saved"
                                          : std::to_string(static_cast<int>(jobs::Outcome::done))));
        EXPECT_EQ(readFile(output),
                  c.keyFile ? Bytes(kKey.begin(), kKey.end())
                            : test_support::transformByBlocks(kPlain, idea::encryptionTable(kKey)));
        struct stat status {};
        ASSERT_EQ(::lstat(output.c_str(), &status), 0);
        EXPECT_EQ(status.st_uid, kOtherUser);
        if (c.existed || c.keyFile) {
            EXPECT_EQ(status.st_mode & 07777, c.keyFile ? 0600u : 0640u);
        }
        EXPECT_TRUE(test_support::temporaryFilesIn(passThrough.path()).empty());
    }
}

}  // namespace
