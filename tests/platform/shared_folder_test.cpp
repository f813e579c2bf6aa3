// The file jobs where other users share the folder: links where others may have put them,
// files that change while the job runs, the owner, group, access list and attributes of a
// replaced file, outputs the user may not write. The folders are the kit's shared-folder
// scene (shared_folder_scene.h); other users are played by child processes that drop to an
// unprivileged account.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <functional>
#include <optional>

#include "access_lists.h"
#include "jobs/file_job.h"
#include "keys/key_file.h"
#include "save_key_file.h"
#include "scratch.h"
#include "shared_folder_scene.h"
#include "test_key.h"

namespace {

namespace fs = std::filesystem;
using test_support::asNeighbour;
using test_support::asOtherUser;
using test_support::Bytes;
using test_support::FolderUnderRoot;
using test_support::FolderUnderTmp;
using test_support::kOtherGroup;
using test_support::kOtherUser;
using test_support::kTeamGroup;
using test_support::readFile;
using test_support::SharedFolderScene;
using test_support::temporaryFilesIn;
using test_support::writeFile;

using test_support::kKey;

// --- Helpers ------------------------------------------------------------------------------

// Answers the question with `replace`, records what the job told, and runs `duringWrite`
// once, after the first chunk is written: the moment another user acts.
class HookedEvents final : public jobs::JobEvents {
  public:
    bool replace = true;
    std::function<void()> duringWrite;
    std::vector<std::string> told;

    void tableReady(const idea::SubkeyTable&) override { told.push_back("table"); }
    bool mayReplaceOutput(const platform::OutputFile&) override {
        told.push_back("question");
        return replace;
    }
    bool progress(std::uint64_t, std::uint64_t) override {
        if (told.back() != "progress") {
            told.push_back("progress");
            if (duringWrite) {
                duringWrite();
            }
        }
        return true;
    }
};

jobs::JobResult encrypt(const fs::path& input, const fs::path& output, HookedEvents& events) {
    return jobs::encryptFile(jobs::FileJob{input.string(), output.string(), kKey}, events);
}

// A job's result and what it told, as one line that a child can hand back.
std::string summary(const jobs::JobResult& result, const std::vector<std::string>& told) {
    std::string line = std::to_string(static_cast<int>(result.outcome)) + "/" +
                       std::to_string(static_cast<int>(result.failure.step)) + "/" +
                       std::to_string(result.failure.error) + ":";
    for (const auto& event : told) {
        line += " " + event;
    }
    return line;
}

std::string summary(jobs::Outcome outcome, platform::Step step, int error,
                    const std::vector<std::string>& told) {
    return summary(jobs::JobResult{outcome, {step, error}}, told);
}

struct stat statusOf(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status;
}

unsigned modeOf(const fs::path& path) {
    return statusOf(path).st_mode & 07777;
}

void chownPath(const fs::path& path, uid_t user, gid_t group) {
    ASSERT_EQ(::lchown(path.c_str(), user, group), 0) << path;
}

const Bytes kPlain = test_support::patternBytes((1 << 20) + 77, 4);
const Bytes kEncrypted = test_support::transformByBlocks(kPlain, idea::encryptionTable(kKey));

// --- Links ---------------------------------------------------------------------------------

// A link made by the neighbour, from inside their child process.
void plantLinkAsNeighbour(const fs::path& target, const fs::path& link) {
    const auto planted = asNeighbour([&] {
        std::error_code error;
        fs::create_symlink(target, link, error);
        return std::string(error ? "failed" : "planted");
    });
    ASSERT_EQ(planted, "planted") << link;
}

// The scene of a link, and a folder outside every shared one: directly under "/", root's,
// holding one of the neighbour's (`theirs`), where root typing the name may make a new file.
struct LinkScene {
    SharedFolderScene folders;
    FolderUnderRoot outside{0, 0, 0755};
    fs::path theirsOutside = outside / "theirs";

    LinkScene() {
        fs::create_directory(theirsOutside);
        test_support::giveTo(theirsOutside, test_support::kOtherAccount, 0755);
    }
};

TEST(SharedFolder, AnotherUsersLinkInASharedFolderIsNotFollowed) {
    REQUIRE_ROOT();
    struct Case {
        const char* what;
        std::function<fs::path(LinkScene&)> plant;  // makes the scene, returns the output name
        bool followed;
        std::function<void(LinkScene&)> check;
    };
    // Where root's links below lead: a new name in the neighbour's folder outside every
    // shared one, by an absolute path or climbing out by "..".
    const auto newOutside = [](LinkScene& s) { return s.theirsOutside / "new"; };
    const auto climbingOut = [&](LinkScene& s) {
        return fs::path("../..") / newOutside(s).relative_path();
    };
    const auto nothingMadeOutside = [&](LinkScene& s) { EXPECT_FALSE(fs::exists(newOutside(s))); };
    // A link of root's in the scene's `folder`, to what `target` gives, as the output.
    using Folder = const FolderUnderTmp SharedFolderScene::*;
    const auto rootsLinkThere = [](Folder folder, std::function<fs::path(LinkScene&)> target) {
        return [folder, target](LinkScene& s) {
            const fs::path link = s.folders.*folder / "link";
            fs::create_symlink(target(s), link);
            return link;
        };
    };
    const std::vector<Case> cases = {
        {"their link into their own folder, where they wait for the file",
         [](LinkScene& s) {
             plantLinkAsNeighbour(s.folders.theirs / "catch", s.folders.sticky / "out");
             return s.folders.sticky / "out";
         },
         false,
         [](LinkScene& s) {
             EXPECT_FALSE(fs::exists(s.folders.theirs / "catch"));
             EXPECT_TRUE(temporaryFilesIn(s.folders.theirs.path()).empty());
         }},
        {"their link to a file of mine",
         [](LinkScene& s) {
             writeFile(s.folders.roots / "precious", Bytes(10, 1));
             plantLinkAsNeighbour(s.folders.roots / "precious", s.folders.sticky / "out");
             return s.folders.sticky / "out";
         },
         false,
         [](LinkScene& s) { EXPECT_EQ(readFile(s.folders.roots / "precious"), Bytes(10, 1)); }},
        // Even mine: the neighbour may have moved it there from a folder they may write.
        {"my own link there",
         [](LinkScene& s) {
             fs::create_symlink(s.folders.roots / "made", s.folders.sticky / "out");
             return s.folders.sticky / "out";
         },
         false, [](LinkScene& s) { EXPECT_FALSE(fs::exists(s.folders.roots / "made")); }},
        // Their folder is theirs alone, but it was reached through a shared one (/tmp),
        // where they may have put it: what it holds is judged as shared.
        {"their link in their own folder, reached through a shared one",
         [](LinkScene& s) {
             plantLinkAsNeighbour(s.folders.roots / "made", s.folders.theirs / "out");
             return s.folders.theirs / "out";
         },
         false, [](LinkScene& s) { EXPECT_FALSE(fs::exists(s.folders.roots / "made")); }},
        // Owning the shared folder makes their link no more the user's choice: the link is
        // judged by its owner alone, not by the folder's.
        {"their link in a shared folder of their own",
         [](LinkScene& s) {
             const fs::path folder = s.folders.theirs / "drop";
             fs::create_directory(folder);
             test_support::giveTo(folder, test_support::kOtherAccount, 01777);
             plantLinkAsNeighbour(s.folders.roots / "made", folder / "out");
             return folder / "out";
         },
         false, [](LinkScene& s) { EXPECT_FALSE(fs::exists(s.folders.roots / "made")); }},
        // Outside every shared folder, typed as it is, root may make a new file in the
        // neighbour's folder; root's own links that lead there, from a sticky folder
        // (someone may have moved one in from a folder they may write) or from one where
        // anyone may rename (or renamed it there), are not followed.
        {"the neighbour's folder outside every shared one, typed as it is", newOutside, true,
         [&](LinkScene& s) { EXPECT_EQ(readFile(newOutside(s)), kEncrypted); }},
        {"root's link there, absolute, from a sticky folder",
         rootsLinkThere(&SharedFolderScene::sticky, newOutside), false, nothingMadeOutside},
        {"root's link there, relative, from a sticky folder",
         rootsLinkThere(&SharedFolderScene::sticky, climbingOut), false, nothingMadeOutside},
        {"root's link there, absolute, where anyone may rename",
         rootsLinkThere(&SharedFolderScene::open, newOutside), false, nothingMadeOutside},
        {"root's link there, relative, where anyone may rename",
         rootsLinkThere(&SharedFolderScene::open, climbingOut), false, nothingMadeOutside},
        // Where fs.protected_hardlinks is off, anyone may give root's link a second name in
        // a shared folder, and the link then leads from a place root never chose. Root
        // makes that name here, for the neighbour.
        {"a second name of root's own link, in a sticky folder",
         [](LinkScene& s) {
             writeFile(s.folders.roots / "precious", Bytes(40, 0x77));
             fs::create_symlink(s.folders.roots / "precious", s.folders.roots / "link");
             fs::create_hard_link(s.folders.roots / "link", s.folders.sticky / "out");
             return s.folders.sticky / "out";
         },
         false,
         [](LinkScene& s) { EXPECT_EQ(readFile(s.folders.roots / "precious"), Bytes(40, 0x77)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LinkScene scene;
        writeFile(scene.folders.roots / "in", kPlain);
        const fs::path output = c.plant(scene);
        HookedEvents events;
        const jobs::JobResult result = encrypt(scene.folders.roots / "in", output, events);
        // Followed or not, the link is taken as a new name: no question.
        EXPECT_EQ(summary(result, events.told),
                  c.followed ? summary(jobs::JobResult{}, {"table", "progress"})
                             : summary(jobs::Outcome::failed, platform::Step::foreign,
                                       result.failure.error, {"table"}));
        if (!c.followed) {
            EXPECT_TRUE(fs::is_symlink(fs::symlink_status(output)));
        }
        EXPECT_TRUE(temporaryFilesIn(scene.folders.sticky.path()).empty());
        c.check(scene);
    }
}

TEST(SharedFolder, NothingReachesAPipeBehindAnotherUsersLink) {
    REQUIRE_ROOT();
    const SharedFolderScene scene;
    // Small enough for the pipe's buffer: a job that wrongly wrote there could not block.
    writeFile(scene.roots / "in", Bytes(100, 7));
    const auto made = asNeighbour([&] {
        return std::string(::mkfifo((scene.theirs / "pipe").c_str(), 0622) == 0 ? "made" : "no");
    });
    ASSERT_EQ(made, "made");
    plantLinkAsNeighbour(scene.theirs / "pipe", scene.sticky / "out");
    // Their end of the pipe, open before the job starts, as a reader lying in wait would be.
    const int reader = ::open((scene.theirs / "pipe").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    HookedEvents events;
    const jobs::JobResult result = encrypt(scene.roots / "in", scene.sticky / "out", events);
    char byte;
    const ssize_t got = ::read(reader, &byte, 1);
    ::close(reader);
    EXPECT_EQ(got, 0) << "the pipe received data";
    EXPECT_EQ(result.outcome, jobs::Outcome::failed);
    EXPECT_EQ(result.failure.step, platform::Step::foreign);
    EXPECT_EQ(events.told, (std::vector<std::string>{"table"}));
}

TEST(SharedFolder, AKeyFileIsNotSavedThroughAnotherUsersLink) {
    REQUIRE_ROOT();
    const SharedFolderScene scene;
    plantLinkAsNeighbour(scene.theirs / "stolen.key", scene.sticky / "my.key");
    EXPECT_FALSE(test_support::saveKeyFileAt((scene.sticky / "my.key").string(), kKey));
    EXPECT_FALSE(fs::exists(scene.theirs / "stolen.key"));
    EXPECT_TRUE(temporaryFilesIn(scene.sticky.path()).empty());
    EXPECT_TRUE(temporaryFilesIn(scene.theirs.path()).empty());

    // Nor through my own link there, which may have been moved in; a key file saved at a
    // new name there is owner-only.
    fs::create_symlink(scene.roots / "real.key", scene.sticky / "mine.key");
    EXPECT_FALSE(test_support::saveKeyFileAt((scene.sticky / "mine.key").string(), kKey));
    EXPECT_FALSE(fs::exists(scene.roots / "real.key"));
    ASSERT_TRUE(test_support::saveKeyFileAt((scene.sticky / "new.key").string(), kKey));
    EXPECT_EQ(readFile(scene.sticky / "new.key"), Bytes(kKey.begin(), kKey.end()));
    EXPECT_EQ(modeOf(scene.sticky / "new.key"), 0600u);
}

TEST(SharedFolder, APendingFileSwappedForALinkHandsNothingOver) {
    REQUIRE_ROOT();
    // The user replaces a file of their own in a group folder where the other user may
    // rename; while the data is written, the other user moves the pending output away and
    // puts a link to a root-only file at its name. The pending file, in a private folder
    // reached through its descriptor, is out of their reach: the job completes, the linked
    // file keeps its own owner, mode and bytes, and their link stays.
    const SharedFolderScene scene;
    const FolderUnderTmp& team = scene.team;
    writeFile(scene.roots / "in", kPlain);
    writeFile(scene.roots / "secret", Bytes(32, 5));
    ASSERT_EQ(::chmod((scene.roots / "secret").c_str(), 0600), 0);
    writeFile(team / "out", Bytes(3, 3));
    ASSERT_EQ(::chmod((team / "out").c_str(), 0644), 0);

    HookedEvents events;
    events.duringWrite = [&] {
        const auto swapped = asNeighbour([&] {
            const auto pending = temporaryFilesIn(team.path());
            if (pending.size() != 1) {
                return std::string("no pending file");
            }
            std::error_code error;
            fs::rename(team / pending[0], team / "moved", error);
            if (!error) {
                fs::create_symlink(scene.roots / "secret", team / pending[0], error);
            }
            return std::string(error ? error.message() : "swapped");
        });
        ASSERT_EQ(swapped, "swapped");
    };
    const jobs::JobResult result = encrypt(scene.roots / "in", team / "out", events);
    EXPECT_EQ(events.told, (std::vector<std::string>{"table", "question", "progress"}));
    EXPECT_EQ(result.outcome, jobs::Outcome::done);
    const struct stat secret = statusOf(scene.roots / "secret");
    EXPECT_EQ(secret.st_uid, 0u);
    EXPECT_EQ(secret.st_mode & 07777, 0600u);
    EXPECT_EQ(readFile(scene.roots / "secret"), Bytes(32, 5));
    EXPECT_EQ(readFile(team / "out"), kEncrypted);
    const auto planted = temporaryFilesIn(team.path());
    ASSERT_EQ(planted.size(), 1u);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(team / planted[0])));
    EXPECT_TRUE(fs::is_empty(team / "moved"));
}

// --- A name that changes while the job runs -------------------------------------------------

TEST(SharedFolder, ANameThatChangesDuringTheJobIsLeftAlone) {
    REQUIRE_ROOT();
    struct Case {
        const char* what;
        bool existedBefore;
    };
    for (const Case& c : {Case{"a file appears where none was", false},
                          Case{"the file agreed to is swapped for another", true}}) {
        SCOPED_TRACE(c.what);
        const SharedFolderScene scene;
        // A folder anyone may write, without the sticky bit: there another user may swap
        // the user's own file for theirs.
        const FolderUnderTmp& open = scene.open;
        writeFile(scene.roots / "in", kPlain);
        const fs::path output = open / "out";
        if (c.existedBefore) {
            writeFile(output, Bytes(4, 4));
        }
        HookedEvents events;
        events.duringWrite = [&] {
            const auto done = asNeighbour([&] {
                // Written beside it and moved in place: a new file, not the same one changed.
                writeFile(open / "theirs", Bytes(6, 6));
                ::chmod((open / "theirs").c_str(), 0640);
                std::error_code error;
                fs::rename(open / "theirs", output, error);
                return std::string(error ? error.message() : "done");
            });
            ASSERT_EQ(done, "done");
        };
        const jobs::JobResult result = encrypt(scene.roots / "in", output, events);
        EXPECT_EQ(result.outcome, jobs::Outcome::failed);
        EXPECT_EQ(result.failure.step, platform::Step::changed);
        EXPECT_EQ(readFile(output), Bytes(6, 6));
        const struct stat status = statusOf(output);
        EXPECT_EQ(status.st_uid, kOtherUser);
        EXPECT_EQ(status.st_mode & 07777, 0640u);
        EXPECT_TRUE(temporaryFilesIn(open.path()).empty());
    }
}

// --- What a replaced file keeps ---------------------------------------------------------------

using test_support::accessList;
using test_support::attribute;

TEST(SharedFolder, AReplacedFileKeepsItsAccessListAndAttributes) {
    test_support::ScratchFolder folder;
    writeFile(folder / "in", kPlain);
    writeFile(folder / "old", Bytes(8, 8));
    constexpr std::uint32_t kNone = 0xffffffff;
    // The owner reads and writes, user 65534 reads, the owning group has no access; the
    // mask (shown as the group bits of the mode) allows read and write.
    const std::string list = accessList({{0x01, 6, kNone},
                                         {0x02, 4, kOtherUser},
                                         {0x04, 0, kNone},
                                         {0x10, 6, kNone},
                                         {0x20, 0, kNone}});
    const char* const kAclName = "system.posix_acl_access";
    if (::setxattr((folder / "old").c_str(), kAclName, list.data(), list.size(), 0) != 0 ||
        ::setxattr((folder / "old").c_str(), "user.origin", "scanner", 7, 0) != 0) {
        GTEST_SKIP() << "this file system keeps no access lists or user attributes";
    }
    const auto oldList = attribute(folder / "old", kAclName);
    ASSERT_TRUE(oldList);
    ASSERT_EQ(modeOf(folder / "old"), 0660u);

    HookedEvents events;
    ASSERT_EQ(encrypt(folder / "in", folder / "old", events).outcome, jobs::Outcome::done);
    EXPECT_EQ(readFile(folder / "old"), kEncrypted);
    EXPECT_EQ(attribute(folder / "old", kAclName), oldList);
    EXPECT_EQ(attribute(folder / "old", "user.origin"), std::optional<std::string>("scanner"));
    EXPECT_EQ(modeOf(folder / "old"), 0660u);
}

// A colleague of the team (no entry in the password file needed).
constexpr uid_t kColleague = 4243;

// In the neighbour's own folder, where they run the job: an input anyone may read, and the
// colleague's report, of the team's group, which the job replaces.
void placeColleaguesReport(const FolderUnderTmp& folder) {
    writeFile(folder / "in", kPlain);
    ASSERT_EQ(::chmod((folder / "in").c_str(), 0644), 0);
    writeFile(folder / "report", Bytes(9, 9));
    chownPath(folder / "report", kColleague, kTeamGroup);
}

TEST(SharedFolder, WhenTheOwnerCannotBeKeptTheGroupIs) {
    REQUIRE_ROOT();
    // A colleague's file, their group, and another member of the group (the neighbour of
    // the scene, here the one who runs the job) replacing it in their own folder, which no
    // one else may write (in a folder others may write, the
    // colleague's file would not be replaced at all). Not being the owner, they cannot keep
    // the owner, but they can keep the group. Someone outside the group keeps neither, and
    // the group bits, meant for the group, go. The job runs in the folder, so that its walk
    // starts there and not in the shared /tmp above it.
    struct Case {
        const char* what;
        std::vector<gid_t> groups;
        unsigned modeBefore;  // the outsider may write only a file anyone may write
        gid_t group;
        unsigned mode;
    };
    for (const Case& c : {Case{"a member of the group", {kTeamGroup}, 0664, kTeamGroup, 0664},
                          Case{"someone outside it", {}, 0666, kOtherGroup, 0606}}) {
        SCOPED_TRACE(c.what);
        const SharedFolderScene scene;
        const FolderUnderTmp& folder = scene.theirs;
        placeColleaguesReport(folder);
        ASSERT_EQ(::chmod((folder / "report").c_str(), c.modeBefore), 0);
        const auto answer = asOtherUser(
            [&] {
                if (::chdir(folder.path().c_str()) != 0) {
                    return std::string("no folder");
                }
                HookedEvents events;
                return summary(encrypt("in", "report", events), events.told);
            },
            c.groups);
        EXPECT_EQ(answer, summary(jobs::JobResult{}, {"table", "question", "progress"}));
        const struct stat status = statusOf(folder / "report");
        EXPECT_EQ(status.st_uid, kOtherUser);
        EXPECT_EQ(status.st_gid, c.group);
        EXPECT_EQ(status.st_mode & 07777, c.mode);
        EXPECT_EQ(readFile(folder / "report"), kEncrypted);
    }
}

// The permissions an access list grants through its group class: the group entries and
// the named users, as limited by its mask (the whole list when it has no mask).
unsigned groupClassOf(const std::string& list) {
    unsigned granted = 0;
    std::optional<unsigned> mask;
    for (std::size_t at = 4; at + 8 <= list.size(); at += 8) {
        const unsigned tag = static_cast<unsigned char>(list[at]) |
                             static_cast<unsigned>(static_cast<unsigned char>(list[at + 1])) << 8;
        const unsigned permissions = static_cast<unsigned char>(list[at + 2]);
        if (tag == 0x02 || tag == 0x04 || tag == 0x08) {
            granted |= permissions;
        } else if (tag == 0x10) {
            mask = permissions;
        }
    }
    return mask ? granted & *mask : granted;
}

TEST(SharedFolder, WhenTheGroupCannotBeKeptTheAccessListGrantsTheNewGroupNothing) {
    REQUIRE_ROOT();
    // A colleague's file, open to the group, which also grants the other user (not a
    // member) read and write through its access list, in a folder of that user's that no
    // one else may write. Replaced by that user, it gets their group: what the list granted
    // its group class must go, as the group bits go without a list. (The job runs in the
    // folder, as above.)
    constexpr std::uint32_t kNone = 0xffffffff;
    const SharedFolderScene scene;
    const FolderUnderTmp& folder = scene.theirs;
    placeColleaguesReport(folder);
    const std::string list = accessList({{0x01, 6, kNone},
                                         {0x02, 6, kOtherUser},
                                         {0x04, 6, kNone},
                                         {0x10, 6, kNone},
                                         {0x20, 0, kNone}});
    if (::setxattr((folder / "report").c_str(), "system.posix_acl_access", list.data(), list.size(),
                   0) != 0) {
        GTEST_SKIP() << "this file system keeps no access lists";
    }
    ASSERT_EQ(modeOf(folder / "report"), 0660u);
    const auto answer = asOtherUser([&] {
        if (::chdir(folder.path().c_str()) != 0) {
            return std::string("no folder");
        }
        HookedEvents events;
        return summary(encrypt("in", "report", events), events.told);
    });
    EXPECT_EQ(answer, summary(jobs::JobResult{}, {"table", "question", "progress"}));
    const struct stat status = statusOf(folder / "report");
    EXPECT_EQ(status.st_gid, kOtherGroup);
    EXPECT_EQ(status.st_mode & 0070, 0u);
    const auto copied = attribute(folder / "report", "system.posix_acl_access");
    if (copied) {
        EXPECT_EQ(groupClassOf(*copied), 0u);
    }
    EXPECT_EQ(readFile(folder / "report"), kEncrypted);
}

// --- Outputs that cannot be written -----------------------------------------------------------

TEST(SharedFolder, ALoopOfLinksIsAnOutputThatCannotBeWritten) {
    test_support::ScratchFolder folder;
    writeFile(folder / "in", kPlain);
    fs::create_symlink("b", folder / "a");
    fs::create_symlink("a", folder / "b");
    for (const char* name : {"a", "b"}) {
        HookedEvents events;
        const jobs::JobResult result = encrypt(folder / "in", folder / name, events);
        EXPECT_EQ(summary(result, events.told),
                  summary(jobs::Outcome::failed, platform::Step::place, ELOOP, {"table"}))
            << name;
    }
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder / "a")));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder / "b")));
    EXPECT_TRUE(folder.temporaryFiles().empty());
}

TEST(SharedFolder, AnOutputTheUserMayNotWriteIsLeftAsItIsBeforeAnythingIsWritten) {
    REQUIRE_ROOT();
    struct Case {
        const char* what;
        bool asOther;   // run by the other user, else by root
        bool inShared;  // the output lies in the shared folder, else in the runner's own
        uid_t owner;    // of the output
        unsigned mode;  // of the output
        bool sameName;  // the output is the input (same name typed twice)
        std::string expected;
    };
    const auto notWritable =
        summary(jobs::Outcome::failed, platform::Step::create, EACCES, {"table", "question"});
    const std::vector<Case> cases = {
        {"a read-only file of one's own", true, false, kOtherUser, 0444, false, notWritable},
        {"the same name twice, read-only", true, false, kOtherUser, 0444, true,
         summary(jobs::Outcome::failed, platform::Step::create, EACCES, {"table"})},
        {"someone else's file in the shared folder", true, true, 0, 0666, false, notWritable},
        {"root and a read-only file", false, false, 0, 0444, false,
         summary(jobs::JobResult{}, {"table", "question", "progress"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SharedFolderScene scene;
        const fs::path own = c.asOther ? scene.theirs.path() : scene.roots.path();
        const fs::path input = own / "in";
        writeFile(input, kPlain);
        ASSERT_EQ(::chmod(input.c_str(), 0644), 0);
        const fs::path output =
            c.sameName ? input : (c.inShared ? scene.sticky.path() : own) / "out";
        const Bytes before = c.sameName ? kPlain : Bytes(5, 5);
        writeFile(output, before);
        chownPath(output, c.owner, c.owner == 0 ? 0 : kOtherGroup);
        ASSERT_EQ(::chmod(output.c_str(), c.mode), 0);

        auto run = [&] {
            HookedEvents events;
            return summary(encrypt(input, output, events), events.told);
        };
        EXPECT_EQ(c.asOther ? asNeighbour(run) : std::optional<std::string>(run()), c.expected);
        const bool replaced = c.expected.find("progress") != std::string::npos;
        EXPECT_EQ(readFile(output), replaced ? kEncrypted : before);
        EXPECT_EQ(modeOf(output), c.mode);
        EXPECT_TRUE(temporaryFilesIn(output.parent_path()).empty());
    }
}

}  // namespace
