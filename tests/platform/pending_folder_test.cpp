// The pending output where others may rename anything: a group folder (mode 2770, not
// sticky) whose other member, the neighbour, acts at the narrowest moments of a job or a
// key file's saving, through the test hooks. The invariant of every case: either the name
// holds the file that was written and the job says it is done, or the job fails, no
// pending file is left, and every file of the neighbour is as they left it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "accepting_events.h"
#include "folder_snapshot.h"
#include "jobs/file_job.h"
#include "keys/key_file.h"
#include "output_hooks.h"
#include "save_key_file.h"
#include "scratch.h"
#include "shared_folder_scene.h"
#include "test_key.h"

namespace {

namespace fs = std::filesystem;
using test_support::asNeighbour;
using test_support::Bytes;
using test_support::HookAt;
using test_support::kOtherUser;
using test_support::OutputMoment;
using test_support::readFile;
using test_support::SharedFolderScene;
using test_support::temporaryFilesIn;
using test_support::writeFile;

using test_support::kKey;
const Bytes kPlain = test_support::patternBytes(5000, 25);
const Bytes kEncrypted = test_support::transformByBlocks(kPlain, idea::encryptionTable(kKey));
const Bytes kKeyBytes(kKey.begin(), kKey.end());
const Bytes kTheirs(16, 0x66);  // what the neighbour's file holds: a key of their choosing
const Bytes kOld(9, 0x09);      // the user's file at the name, when one is replaced

// What the user saves in the group folder: a job's output or a key file, to a new name or
// over a file of their own.
struct Save {
    const char* what;
    bool keyFile;
    bool existing;
};

const Save kSaves[] = {
    {"a key file to a new name", true, false},
    {"a key file over the user's", true, true},
    {"a job's output to a new name", false, false},
    {"a job's output over the user's file", false, true},
};

// The user's files in the group folder before the save: the input, and their own file at
// the name when one is replaced.
void placeUsersFiles(const test_support::FolderUnderTmp& folder, const Save& save) {
    writeFile(folder / "in", kPlain);
    if (save.existing) {
        writeFile(folder / "out", kOld);
    }
}

Bytes writtenBy(const Save& save) {
    return save.keyFile ? kKeyBytes : kEncrypted;
}

// Saves as `save` says to `name`: true when it said it was done.
bool saveTo(const Save& save, const fs::path& input, const fs::path& name) {
    if (save.keyFile) {
        return test_support::saveKeyFileAt(name.string(), kKey);
    }
    test_support::AcceptingEvents events;
    return jobs::encryptFile(jobs::FileJob{input.string(), name.string(), kKey}, events).outcome ==
           jobs::Outcome::done;
}

// The neighbour's move where a watcher of the folder (inotify) would make it: every
// pending entry they can see is exchanged with one of theirs (renameat2 RENAME_EXCHANGE):
// a file with their file, a folder with their folder holding their file under the
// output's name, and whatever they can reach inside it with their file.
std::string exchangePending(const fs::path& folder, const std::string& outputName) {
    std::string done;
    for (const auto& pending : temporaryFilesIn(folder)) {
        const fs::path path = folder / pending;
        const fs::path theirs = folder / ("theirs-" + std::to_string(done.size()));
        std::error_code error;
        if (fs::is_directory(fs::symlink_status(path))) {
            fs::create_directory(theirs, error);
            writeFile(theirs / outputName, kTheirs);
            for (const auto& inside : fs::directory_iterator(path, error)) {
                writeFile(folder / "inside", kTheirs);
                if (::renameat2(AT_FDCWD, (folder / "inside").c_str(), AT_FDCWD,
                                inside.path().c_str(), RENAME_EXCHANGE) == 0) {
                    done += "inside ";
                }
            }
        } else {
            writeFile(theirs, kTheirs);
        }
        if (::renameat2(AT_FDCWD, theirs.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) == 0) {
            done += "exchanged ";
        }
    }
    return done.empty() ? std::string("nothing to exchange") : done;
}

TEST(PendingFolder, ANeighbourExchangingThePendingFileBeforeTheRenameGetsNothingIn) {
    REQUIRE_ROOT();
    for (const Save& save : kSaves) {
        SCOPED_TRACE(save.what);
        const SharedFolderScene scene;
        const auto& folder = scene.team;
        placeUsersFiles(folder, save);
        std::string seen = "no neighbour";  // until the hook runs
        const HookAt neighbour(OutputMoment::beforeTakingName, [&] {
            seen = asNeighbour([&] {
                       return exchangePending(folder.path(), "out");
                   }).value_or("no neighbour");
        });
        const bool done = saveTo(save, folder / "in", folder / "out");
        SCOPED_TRACE("the neighbour: " + seen);
        ASSERT_NE(seen, "no neighbour");

        // Either the name holds the file written, the user's, and the job said so...
        struct stat status {};
        if (done) {
            ASSERT_EQ(::lstat((folder / "out").c_str(), &status), 0);
            EXPECT_EQ(readFile(folder / "out"), writtenBy(save));
            EXPECT_EQ(status.st_uid, 0u);
        } else if (save.existing) {
            // ...or it failed, and the name holds what it held.
            EXPECT_EQ(readFile(folder / "out"), kOld);
        } else {
            EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "out")));
        }
        // No pending file is left, and every file of the neighbour still holds their bytes
        // (wherever they put it).
        for (const auto& [name, entry] : test_support::snapshotOf(folder.path())) {
            if (entry.type == fs::file_type::regular && name != "in" && name != "out") {
                EXPECT_EQ(Bytes(entry.content.begin(), entry.content.end()), kTheirs) << name;
            }
        }
    }
}

TEST(PendingFolder, SuccessIsSaidOnlyWhenTheNameHoldsTheFileWritten) {
    REQUIRE_ROOT();
    for (const Save& save : kSaves) {
        SCOPED_TRACE(save.what);
        const SharedFolderScene scene;
        const auto& folder = scene.team;
        placeUsersFiles(folder, save);
        // The instant after the rename, the neighbour exchanges the name with a file of
        // theirs.
        const HookAt neighbour(OutputMoment::afterTakingName, [&] {
            const auto moved = asNeighbour([&] {
                writeFile(folder / "theirs", kTheirs);
                return std::string(::renameat2(AT_FDCWD, (folder / "theirs").c_str(), AT_FDCWD,
                                               (folder / "out").c_str(), RENAME_EXCHANGE) == 0
                                       ? "exchanged"
                                       : "not exchanged");
            });
            ASSERT_EQ(moved, "exchanged");
        });
        EXPECT_FALSE(saveTo(save, folder / "in", folder / "out"));
        EXPECT_EQ(readFile(folder / "out"), kTheirs);
        EXPECT_EQ(readFile(folder / "theirs"), writtenBy(save));
        EXPECT_TRUE(temporaryFilesIn(folder.path()).empty());
    }
}

TEST(PendingFolder, AFailedJobRemovesOnlyItsOwnPendingOutput) {
    REQUIRE_ROOT();
    for (const Save& save : kSaves) {
        if (!save.existing) {
            continue;  // the failure comes from the replaced file being swapped
        }
        SCOPED_TRACE(save.what);
        const SharedFolderScene scene;
        const auto& folder = scene.team;
        placeUsersFiles(folder, save);
        // Before the rename, the neighbour moves the pending output away and puts an empty
        // folder and a file of theirs at its name, then their file at the output's name:
        // the job fails, and what is theirs stays.
        std::string pendingName;
        const HookAt neighbour(OutputMoment::beforeTakingName, [&] {
            const auto pending = temporaryFilesIn(folder.path());
            ASSERT_EQ(pending.size(), 1u);
            pendingName = pending[0];
            const auto moved = asNeighbour([&] {
                std::error_code error;
                fs::rename(folder / pendingName, folder / "moved", error);
                fs::create_directory(folder / pendingName, error);
                writeFile(folder / "theirs", kTheirs);
                fs::rename(folder / "theirs", folder / "out", error);
                return std::string(error ? error.message() : "moved");
            });
            ASSERT_EQ(moved, "moved");
        });
        EXPECT_FALSE(saveTo(save, folder / "in", folder / "out"));
        EXPECT_EQ(readFile(folder / "out"), kTheirs);
        ASSERT_FALSE(pendingName.empty());
        struct stat status {};
        ASSERT_EQ(::lstat((folder / pendingName).c_str(), &status), 0);
        EXPECT_TRUE(S_ISDIR(status.st_mode));
        EXPECT_EQ(status.st_uid, kOtherUser);
        // What was the pending output holds no file any more.
        EXPECT_TRUE(fs::is_empty(folder / "moved"));
    }
}

TEST(PendingFolder, ATakenPendingNameIsNeverWrittenThrough) {
    REQUIRE_ROOT();
    // The random part of the pending name fixed for the first attempts, and the neighbour
    // ready at that name with each thing they could plant there.
    struct Plant {
        const char* what;
        std::function<void(const fs::path& at, const fs::path& mine)> make;
    };
    const std::vector<Plant> plants = {
        {"their folder, open to all",
         [](const fs::path& at, const fs::path&) {
             fs::create_directory(at);
             fs::permissions(at, fs::perms::all);
         }},
        {"their link to a folder of the user's",
         [](const fs::path& at, const fs::path& mine) { fs::create_symlink(mine, at); }},
        {"their file", [](const fs::path& at, const fs::path&) { writeFile(at, kTheirs); }},
    };
    for (const Save& save : kSaves) {
        for (const Plant& plant : plants) {
            SCOPED_TRACE(std::string(save.what) + ", " + plant.what);
            const SharedFolderScene scene;
            const auto& folder = scene.team;
            const auto& mine = scene.roots;
            placeUsersFiles(folder, save);
            const fs::path at = folder / ".out.ideacrypt-Taken1.tmp";
            const auto planted = asNeighbour([&] {
                plant.make(at, mine.path());
                return std::string("planted");
            });
            ASSERT_EQ(planted, "planted");
            struct stat before {};
            ASSERT_EQ(::lstat(at.c_str(), &before), 0);

            const test_support::FixedPendingLetters taken("Taken1", 3);
            EXPECT_TRUE(saveTo(save, folder / "in", folder / "out"));
            EXPECT_EQ(readFile(folder / "out"), writtenBy(save));

            struct stat after {};
            ASSERT_EQ(::lstat(at.c_str(), &after), 0);
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_uid, kOtherUser);
            EXPECT_TRUE(fs::is_empty(mine.path()));
            if (S_ISREG(after.st_mode)) {
                EXPECT_EQ(readFile(at), kTheirs);
            } else if (S_ISDIR(after.st_mode)) {
                EXPECT_TRUE(fs::is_empty(at));
            }
            EXPECT_EQ(temporaryFilesIn(folder.path()),
                      std::vector<std::string>{at.filename().string()});
        }
    }
}

}  // namespace
