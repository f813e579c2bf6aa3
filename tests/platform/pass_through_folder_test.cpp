// A folder the user may pass through and write but not read (mode 0333, their own or the
// scene's, root's and open to all): a new output, a replaced one and a key file are written
// there as any other tool writes there. Played by an ordinary user (root may read any
// folder).
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "accepting_events.h"
#include "jobs/file_job.h"
#include "keys/key_file.h"
#include "save_key_file.h"
#include "scratch.h"
#include "shared_folder_scene.h"
#include "test_key.h"

namespace {

namespace fs = std::filesystem;
using test_support::Bytes;
using test_support::FolderUnderTmp;
using test_support::giveTo;
using test_support::kSecondAccount;
using test_support::kSecondGroup;
using test_support::kSecondUser;
using test_support::readFile;
using test_support::SharedFolderScene;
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
    REQUIRE_ROOT();
    struct Case {
        const char* what;
        bool usersOwn;  // the user's own folder, else root's open to all
        bool existed;   // the output replaces a file of the user's (mode 0640)
        bool keyFile;   // a key file saved, else a job's output
    };
    const std::vector<Case> cases = {
        {"their own folder, a new output", true, false, false},
        {"their own folder, a replaced output", true, true, false},
        {"their own folder, a key file", true, false, true},
        {"root's folder open to all, a new output", false, false, false},
        {"root's folder open to all, a replaced output", false, true, false},
        {"root's folder open to all, a key file", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SharedFolderScene scene(kSecondAccount);
        const FolderUnderTmp usersPassThrough{kSecondUser, kSecondGroup, 0333};
        const FolderUnderTmp& passThrough = c.usersOwn ? usersPassThrough : scene.passThrough;
        writeFile(scene.home / "in", kPlain);
        giveTo(scene.home / "in", kSecondAccount, 0644);
        const fs::path output = passThrough / "out";
        if (c.existed) {
            writeFile(output, Bytes(6, 6));
            giveTo(output, kSecondAccount, 0640);
        }

        const auto outcome = scene.asTheUser([&] {
            const std::string seen = whatAnyToolCanDo(passThrough.path());
            if (c.keyFile) {
                return seen + ": " +
                       (test_support::saveKeyFileAt(output.string(), kKey) ? "saved" : "failed");
            }
            test_support::AcceptingEvents events;
            const jobs::JobResult result = jobs::encryptFile(
                jobs::FileJob{(scene.home / "in").string(), output.string(), kKey}, events);
            if (result.outcome != jobs::Outcome::failed) {
                return seen + ": " + std::to_string(static_cast<int>(result.outcome));
            }
            return seen + ": failed at step " +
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
        EXPECT_EQ(status.st_uid, kSecondUser);
        if (c.existed || c.keyFile) {
            EXPECT_EQ(status.st_mode & 07777, c.keyFile ? 0600u : 0640u);
        }
        EXPECT_TRUE(test_support::temporaryFilesIn(passThrough.path()).empty());
    }
}

}  // namespace
