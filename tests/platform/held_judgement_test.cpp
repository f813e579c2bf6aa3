// What the walk judged is what the job uses, and no neighbour picks which of the user's
// files sits at a name: each scene is a local user's attack on a job of root's (CI runs as
// root) or of an ordinary user's, set in the kit's shared-folder scene
// (shared_folder_scene.h) and played by child processes that drop to unprivileged accounts.
// The neighbour is kOtherUser; the team folder (mode 2770, not sticky) lets them rename
// anything in it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "accepting_events.h"
#include "access_lists.h"
#include "jobs/file_job.h"
#include "keys/key_file.h"
#include "output_hooks.h"
#include "scratch.h"
#include "shared_folder_scene.h"
#include "test_key.h"

namespace {

namespace fs = std::filesystem;
using test_support::Account;
using test_support::asNeighbour;
using test_support::asUser;
using test_support::Bytes;
using test_support::FolderUnderRoot;
using test_support::FolderUnderTmp;
using test_support::giveTo;
using test_support::HookAt;
using test_support::kKey;
using test_support::kOtherGroup;
using test_support::kOtherUser;
using test_support::kRootAccount;
using test_support::kSecondAccount;
using test_support::kSecondGroup;
using test_support::kSecondUser;
using test_support::kTeamGroup;
using test_support::neighbourDoes;
using test_support::OutputMoment;
using test_support::readFile;
using test_support::SharedFolderScene;
using test_support::temporaryFilesIn;
using test_support::writeFile;

const Bytes kPlain = test_support::patternBytes(300000, 33);
const Bytes kEncrypted = test_support::transformByBlocks(kPlain, idea::encryptionTable(kKey));
const Bytes kSecret(40, 0x5e);  // what a file of the victim's holds
const Bytes kTheirs(24, 0x7a);  // what a file of the neighbour's holds

// Root's files of the team's group, which the neighbour may read where its bits say so.
constexpr Account kRootInTheTeam{0, kTeamGroup};

struct stat statusOf(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status;
}

// A job's events: every question answered yes, and `duringWrite` run once, after the first
// chunk: the moment a neighbour acts while the job runs.
class ActingEvents final : public jobs::JobEvents {
  public:
    std::function<void()> duringWrite;
    void tableReady(const idea::SubkeyTable&) override {}
    bool mayReplaceOutput(const platform::OutputFile&) override { return true; }
    bool progress(std::uint64_t, std::uint64_t) override {
        if (duringWrite) {
            std::exchange(duringWrite, nullptr)();
        }
        return true;
    }
};

jobs::JobResult encrypt(const fs::path& input, const fs::path& output) {
    test_support::AcceptingEvents events;
    return jobs::encryptFile(jobs::FileJob{input.string(), output.string(), kKey}, events);
}

jobs::JobResult decrypt(const fs::path& input, const fs::path& output) {
    test_support::AcceptingEvents events;
    return jobs::decryptFile(jobs::FileJob{input.string(), output.string(), kKey}, events);
}

// `work` run under `mask`, the umask put back after it.
template <typename Work>
auto underUmask(mode_t mask, Work work) {
    const mode_t previous = ::umask(mask);
    auto result = work();
    ::umask(previous);
    return result;
}

// What the neighbour gets of `path`: "read", "refused" by the file's own rules, or
// "unreachable" when a folder on the way keeps them out (and so would prove nothing of the
// file).
std::string whatTheNeighbourGets(const fs::path& path) {
    return asNeighbour([&] {
               struct stat status {};
               if (::lstat(path.c_str(), &status) != 0) {
                   return std::string("unreachable");
               }
               const int fd = ::open(path.c_str(), O_RDONLY);
               if (fd < 0) {
                   return std::string("refused");
               }
               ::close(fd);
               return std::string("read");
           })
        .value_or("no neighbour");
}

// The access list whose entries are `entries`, set on `path` as `attribute`; false where
// the file system keeps none.
bool setAccessList(const fs::path& path, const char* attribute,
                   const std::vector<test_support::AccessEntry>& entries) {
    const std::string list = test_support::accessList(entries);
    return ::setxattr(path.c_str(), attribute, list.data(), list.size(), 0) == 0;
}

constexpr std::uint32_t kNone = 0xffffffff;
constexpr const char* kAccessList = "system.posix_acl_access";
constexpr const char* kDefaultList = "system.posix_acl_default";

// --- The file agreed to be replaced is held -----------------------------------------------------

TEST(HeldJudgement, AReplacedFileIsHeldSoItsNumberCannotPassToTheNeighbours) {
    REQUIRE_ROOT();
    // Root replaces its own 0600 file in the team folder. While the job runs, the neighbour
    // removes it and makes files of theirs at its name until one gets its inode number. Held
    // open, the number is never free: the commit finds another file at the name, replaces
    // nothing and hands the neighbour nothing.
    const SharedFolderScene scene;
    const FolderUnderTmp& team = scene.team;
    writeFile(team / "in", kPlain);
    writeFile(team / "out", kSecret);
    giveTo(team / "out", kRootAccount, 0600);
    const ino_t agreed = statusOf(team / "out").st_ino;
    ActingEvents events;
    events.duringWrite = [&] {
        ASSERT_TRUE(neighbourDoes([&] {
            const fs::path out = team / "out";
            ::unlink(out.c_str());
            for (int attempt = 0; attempt < 64; ++attempt) {
                const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
                struct stat status {};
                if (fd < 0 || ::fstat(fd, &status) != 0) {
                    return false;
                }
                const bool written =
                    ::fchmod(fd, 0666) == 0 && ::write(fd, kTheirs.data(), kTheirs.size()) ==
                                                   static_cast<ssize_t>(kTheirs.size());
                ::close(fd);
                if (!written) {
                    return false;
                }
                if (status.st_ino == agreed) {
                    return true;
                }
                ::unlink(out.c_str());
            }
            // Never reused: leave one of theirs at the name.
            const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
            const bool written =
                fd >= 0 && ::fchmod(fd, 0666) == 0 &&
                ::write(fd, kTheirs.data(), kTheirs.size()) == static_cast<ssize_t>(kTheirs.size());
            return ::close(fd) == 0 && written;
        }));
    };
    const jobs::JobResult result = jobs::encryptFile(
        jobs::FileJob{(team / "in").string(), (team / "out").string(), kKey}, events);
    EXPECT_EQ(result.outcome, jobs::Outcome::failed);
    EXPECT_EQ(result.failure.step, platform::Step::changed);
    const struct stat left = statusOf(team / "out");
    EXPECT_EQ(left.st_uid, kOtherUser);
    EXPECT_EQ(readFile(team / "out"), kTheirs);
    EXPECT_TRUE(temporaryFilesIn(team.path()).empty());
}

// --- A folder of another owner is shared ------------------------------------------------------

TEST(HeldJudgement, AFolderOfAnotherOwnerIsSharedWhereverItIs) {
    REQUIRE_ROOT();
    // The neighbour's own 0755 folder, reached through folders only root may write (their
    // home, say), unlike the scene's, which lie in /tmp: no group or other bit lets anyone
    // else in, yet its owner chooses every link in it.
    FolderUnderRoot theirs{kOtherUser, kOtherGroup, 0755};
    FolderUnderRoot roots{0, 0, 0700};
    FolderUnderRoot users{kSecondUser, kSecondGroup, 0700};
    writeFile(roots / "in", kPlain);
    writeFile(roots / "secret", kSecret);
    giveTo(roots / "secret", kRootAccount, 0600);
    writeFile(users / "diary", kSecret);
    giveTo(users / "diary", kSecondAccount, 0600);
    ASSERT_TRUE(neighbourDoes([&] {
        return ::symlink((roots / "secret").c_str(), (theirs / "out.idea").c_str()) == 0 &&
               ::symlink((roots / "cron-job").c_str(), (theirs / "result.txt").c_str()) == 0 &&
               ::symlink((users / "diary").c_str(), (theirs / "offered").c_str()) == 0;
    }));

    // Root replacing what their link points at, or making a file where it points.
    for (const char* link : {"out.idea", "result.txt"}) {
        SCOPED_TRACE(link);
        const jobs::JobResult result = encrypt(roots / "in", theirs / link);
        EXPECT_EQ(result.outcome, jobs::Outcome::failed);
        EXPECT_EQ(result.failure.step, platform::Step::foreign);
    }
    EXPECT_EQ(readFile(roots / "secret"), kSecret);
    EXPECT_FALSE(fs::exists(roots / "cron-job"));

    // A user encrypting "the neighbour's file", which is the user's own diary, into a folder
    // the neighbour can read.
    const auto told = asUser(kSecondUser, kSecondGroup, [&] {
        const jobs::JobResult result = encrypt(theirs / "offered", users / "for-them");
        return std::to_string(static_cast<int>(result.outcome)) + "/" +
               std::to_string(static_cast<int>(result.failure.step));
    });
    EXPECT_EQ(told, std::to_string(static_cast<int>(jobs::Outcome::failed)) + "/" +
                        std::to_string(static_cast<int>(platform::Step::find)));
    EXPECT_FALSE(fs::exists(users / "for-them"));
}

TEST(HeldJudgement, ARelativeNameInAWorkingFolderOfAnotherOwnerIsJudgedAsShared) {
    REQUIRE_ROOT();
    // The dialogue's names are relative to the working folder; where that is the
    // neighbour's, their link at a typed name leads to one of the user's own files.
    FolderUnderRoot theirs{kOtherUser, kOtherGroup, 0755};
    FolderUnderRoot roots{0, 0, 0700};
    writeFile(roots / "in", kPlain);
    writeFile(roots / "mine", kSecret);
    ASSERT_TRUE(neighbourDoes(
        [&] { return ::symlink((roots / "mine").c_str(), (theirs / "typed").c_str()) == 0; }));
    const int previous = ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(previous, 0);
    ASSERT_EQ(::chdir(theirs.path().c_str()), 0);
    const jobs::JobResult result = encrypt(roots / "in", "typed");
    ASSERT_EQ(::fchdir(previous), 0);
    ::close(previous);
    EXPECT_EQ(result.failure.step, platform::Step::foreign);
    EXPECT_EQ(readFile(roots / "mine"), kSecret);
}

TEST(HeldJudgement, AWorkingFolderReachedThroughAnotherOwnersIsJudgedAsTyped) {
    REQUIRE_ROOT();
    // Root works in a folder inside the neighbour's: typed from "/", a new output there is
    // refused, and so it is by a relative name. In the neighbour's folder itself, reached
    // from "/" through root's folders, both may make one.
    FolderUnderRoot theirs{kOtherUser, kOtherGroup, 0755};
    FolderUnderRoot roots{0, 0, 0700};
    writeFile(roots / "in", kPlain);
    ASSERT_TRUE(neighbourDoes([&] {
        return ::mkdir((theirs / "d").c_str(), 0777) == 0 &&
               ::chmod((theirs / "d").c_str(), 0777) == 0;
    }));
    const int previous = ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(previous, 0);
    struct Case {
        fs::path folder;
        bool made;
    };
    for (const Case& c : {Case{theirs / "d", false}, Case{theirs.path(), true}}) {
        SCOPED_TRACE(c.folder);
        ASSERT_EQ(::chdir(c.folder.c_str()), 0);
        const jobs::JobResult relative = encrypt(roots / "in", "result.txt");
        ASSERT_EQ(::fchdir(previous), 0);
        const jobs::JobResult absolute = encrypt(roots / "in", c.folder / "result2.txt");
        EXPECT_EQ(relative.outcome == jobs::Outcome::done, c.made);
        EXPECT_EQ(absolute.outcome == jobs::Outcome::done, c.made);
        EXPECT_EQ(fs::exists(c.folder / "result.txt"), c.made);
    }
    ::close(previous);
}

// --- The folder that receives the output ----------------------------------------------------

TEST(HeldJudgement, PastASharedFolderTheOutputIsMadeOnlyInAFolderOfTheUsersOrRoots) {
    REQUIRE_ROOT();
    // Before root's `mkdir -p shared/dir`, the neighbour made `dir` (0777 for an ordinary
    // user's job; for root, 0700 would do): the output would be theirs to read.
    const SharedFolderScene scene;
    const FolderUnderTmp& shared = scene.sticky;
    writeFile(scene.roots / "in", kPlain);
    ASSERT_TRUE(neighbourDoes([&] {
        return ::mkdir((shared / "dir").c_str(), 0777) == 0 &&
               ::chmod((shared / "dir").c_str(), 0777) == 0;
    }));
    const jobs::JobResult result = encrypt(scene.roots / "in", shared / "dir" / "out");
    EXPECT_EQ(result.outcome, jobs::Outcome::failed);
    EXPECT_EQ(result.failure.step, platform::Step::place);
    EXPECT_EQ(result.failure.error, EACCES);
    EXPECT_TRUE(fs::is_empty(shared / "dir"));

    // A folder of root's own there is used as ever.
    ASSERT_TRUE(fs::create_directory(shared / "own"));
    EXPECT_EQ(encrypt(scene.roots / "in", shared / "own" / "out").outcome, jobs::Outcome::done);
    EXPECT_EQ(readFile(shared / "own" / "out"), kEncrypted);
}

TEST(HeldJudgement, AnOutputFolderTheUserMayNotWriteFailsWithTheSystemsReason) {
    REQUIRE_ROOT();
    // Root's folder, which the user may enter but not write.
    const SharedFolderScene scene(kSecondAccount);
    ASSERT_EQ(::chmod(scene.roots.path().c_str(), 0755), 0);
    writeFile(scene.home / "in", kPlain);
    giveTo(scene.home / "in", kSecondAccount, 0600);
    const auto told = scene.asTheUser([&] {
        const jobs::JobResult result = encrypt(scene.home / "in", scene.roots / "out");
        return std::to_string(static_cast<int>(result.failure.step)) + "/" +
               std::to_string(result.failure.error);
    });
    EXPECT_EQ(told, std::to_string(static_cast<int>(platform::Step::create)) + "/" +
                        std::to_string(EACCES));
    EXPECT_TRUE(fs::is_empty(scene.roots.path()));
}

// --- Inputs and key files the neighbour placed ----------------------------------------------

TEST(HeldJudgement, ASecondNameOfAFilePastASharedFolderIsNeitherInputNorKey) {
    REQUIRE_ROOT();
    // With fs.protected_hardlinks off, anyone may give a readable file of root's, or a
    // user's 0600 diary, a second name in /tmp and offer it as a key file or an input. (Root
    // makes the links here, as the kernel would let the neighbour.)
    const SharedFolderScene scene(kSecondAccount);
    const FolderUnderTmp& shared = scene.sticky;
    ASSERT_EQ(::chmod(scene.roots.path().c_str(), 0755), 0);
    writeFile(scene.roots / "readable", Bytes(kKey.begin(), kKey.end()));
    ASSERT_EQ(::link((scene.roots / "readable").c_str(), (shared / "key").c_str()), 0);
    idea::Key key{};
    const keys::KeyFileLoad load = keys::loadKeyFile((shared / "key").string(), key);
    EXPECT_EQ(load.outcome, keys::KeyFileOutcome::failed);
    EXPECT_EQ(load.failure, (platform::Failure{platform::Step::find, EACCES}));
    EXPECT_EQ(key, idea::Key{});

    writeFile(scene.home / "diary", kPlain);
    giveTo(scene.home / "diary", kSecondAccount, 0600);
    ASSERT_EQ(::link((scene.home / "diary").c_str(), (shared / "offered").c_str()), 0);
    const auto told = scene.asTheUser([&] {
        const jobs::JobResult result = encrypt(shared / "offered", scene.home / "for-them");
        return std::to_string(static_cast<int>(result.outcome)) + "/" +
               std::to_string(static_cast<int>(result.failure.step)) + "/" +
               std::to_string(result.failure.error);
    });
    EXPECT_EQ(told, std::to_string(static_cast<int>(jobs::Outcome::failed)) + "/" +
                        std::to_string(static_cast<int>(platform::Step::find)) + "/" +
                        std::to_string(EACCES));
    EXPECT_FALSE(fs::exists(scene.home / "for-them"));

    // The only name of a file in the same place is read as ever.
    writeFile(shared / "single", Bytes(kKey.begin(), kKey.end()));
    EXPECT_TRUE(keys::loadKeyFile((shared / "single").string(), key));
    EXPECT_EQ(key, kKey);
}

TEST(HeldJudgement, ASecondNameOfRootsPipeIsNoKeyFile) {
    REQUIRE_ROOT();
    // As a hard link to a file, one to a pipe of root's in a sticky folder may be the
    // neighbour's choice of which pipe root reads its key from.
    const SharedFolderScene scene;
    ASSERT_EQ(::mkfifo((scene.roots / "pipe").c_str(), 0600), 0);
    ASSERT_EQ(::link((scene.roots / "pipe").c_str(), (scene.sticky / "k.key").c_str()), 0);
    const int writer = ::open((scene.roots / "pipe").c_str(), O_RDWR);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, kKey.data(), kKey.size()), static_cast<ssize_t>(kKey.size()));
    idea::Key key{};
    const keys::KeyFileLoad load = keys::loadKeyFile((scene.sticky / "k.key").string(), key);
    ::close(writer);
    EXPECT_EQ(load.outcome, keys::KeyFileOutcome::failed);
    EXPECT_EQ(load.failure, (platform::Failure{platform::Step::find, EACCES}));
}

TEST(HeldJudgement, AKeyFileTheNeighbourMayHaveChosenIsWarnedAbout) {
    REQUIRE_ROOT();
    // In the team folder the neighbour renamed one of root's group-readable files over
    // root's key file: root's own file, at a name the neighbour chose.
    const SharedFolderScene scene;
    const FolderUnderTmp& team = scene.team;
    writeFile(team / "k.key", Bytes(kKey.begin(), kKey.end()));
    giveTo(team / "k.key", kRootAccount, 0600);
    writeFile(team / "notes", Bytes(16, 0x11));
    giveTo(team / "notes", kRootInTheTeam, 0640);
    ASSERT_TRUE(neighbourDoes(
        [&] { return ::rename((team / "notes").c_str(), (team / "k.key").c_str()) == 0; }));
    idea::Key key{};
    const keys::KeyFileLoad load = keys::loadKeyFile((team / "k.key").string(), key);
    ASSERT_TRUE(load);
    EXPECT_EQ(load.exposure, platform::FileExposure::placedByOthers);

    // The same file in a folder of root's own, inside a sticky folder: no one else may rename
    // there, so nothing is said.
    writeFile(scene.roots / "k.key", Bytes(kKey.begin(), kKey.end()));
    giveTo(scene.roots / "k.key", kRootAccount, 0600);
    EXPECT_EQ(keys::loadKeyFile((scene.roots / "k.key").string(), key).exposure,
              platform::FileExposure::privateToUser);
}

TEST(HeldJudgement, APipeOfTheUsersOwnThatOthersMayWriteIsWarnedAbout) {
    // `mkfifo -m 622`: the user's pipe, but anyone may write the key into it.
    const fs::path folder =
        fs::temp_directory_path() / ("ideacrypt-pipe-" + std::to_string(::getpid()));
    fs::create_directory(folder);
    struct Case {
        mode_t mode;
        platform::FileExposure exposure;
    };
    for (const Case& c : {Case{0622, platform::FileExposure::othersMayWrite},
                          Case{0600, platform::FileExposure::privateToUser}}) {
        SCOPED_TRACE(c.mode);
        const fs::path pipe = folder / "key-pipe";
        fs::remove(pipe);
        ASSERT_EQ(::mkfifo(pipe.c_str(), c.mode), 0);
        ASSERT_EQ(::chmod(pipe.c_str(), c.mode), 0);
        const int writer = ::open(pipe.c_str(), O_RDWR);
        ASSERT_GE(writer, 0);
        ASSERT_EQ(::write(writer, kKey.data(), kKey.size()), static_cast<ssize_t>(kKey.size()));
        idea::Key key{};
        const keys::KeyFileLoad load = keys::loadKeyFile(pipe.string(), key);
        ::close(writer);
        ASSERT_TRUE(load);
        EXPECT_EQ(key, kKey);
        EXPECT_EQ(load.exposure, c.exposure);
    }
    fs::remove_all(folder);
}

TEST(HeldJudgement, TheInputJudgedIsTheInputRead) {
    REQUIRE_ROOT();
    // Between the walk and the open, the neighbour puts their own file (here, a pipe they
    // would write their key into) at the name in the team folder: the file judged is read.
    const SharedFolderScene scene;
    const FolderUnderTmp& team = scene.team;
    writeFile(team / "k.key", Bytes(kKey.begin(), kKey.end()));
    giveTo(team / "k.key", kRootAccount, 0600);
    const HookAt neighbour(
        OutputMoment::afterInputJudged,
        [&] {
            ASSERT_TRUE(neighbourDoes([&] {
                return ::rename((team / "k.key").c_str(), (team / "moved").c_str()) == 0 &&
                       ::mkfifo((team / "k.key").c_str(), 0666) == 0;
            }));
        },
        HookAt::Runs::once);
    idea::Key key{};
    const keys::KeyFileLoad load = keys::loadKeyFile((team / "k.key").string(), key);
    ASSERT_TRUE(load);
    EXPECT_EQ(key, kKey);
    EXPECT_TRUE(fs::is_fifo(team / "k.key")) << "the neighbour never acted";
}

TEST(HeldJudgement, WhereOthersMayWriteEvenTheUsersOwnLinkIsNotFollowed) {
    REQUIRE_ROOT();
    // The neighbour moved one of root's own links to the output's name, or to the key
    // file's: it would lead to a file of root's they chose.
    const SharedFolderScene scene;
    const FolderUnderTmp& team = scene.team;
    const FolderUnderTmp& roots = scene.roots;
    writeFile(roots / "in", kPlain);
    writeFile(roots / "important", kSecret);
    writeFile(roots / "old.key", Bytes(16, 0x42));
    fs::create_symlink(roots / "important", team / "link-to-important");
    fs::create_symlink(roots / "old.key", team / "link-to-old-key");
    writeFile(team / "out", kSecret);
    ASSERT_TRUE(neighbourDoes([&] {
        return ::rename((team / "link-to-important").c_str(), (team / "out").c_str()) == 0 &&
               ::rename((team / "link-to-old-key").c_str(), (team / "k.key").c_str()) == 0;
    }));
    const jobs::JobResult result = encrypt(roots / "in", team / "out");
    EXPECT_EQ(result.failure.step, platform::Step::foreign);
    EXPECT_EQ(readFile(roots / "important"), kSecret);
    idea::Key key{};
    EXPECT_EQ(keys::loadKeyFile((team / "k.key").string(), key).failure,
              (platform::Failure{platform::Step::find, EACCES}));

    // Nor in a sticky folder, where the neighbour may move it in from the team folder
    // (another folder they may write on the same file system), though not rename it away.
    fs::create_symlink(roots / "important", team / "current");
    ASSERT_TRUE(neighbourDoes(
        [&] { return ::rename((team / "current").c_str(), (scene.sticky / "out").c_str()) == 0; }));
    EXPECT_EQ(encrypt(roots / "in", scene.sticky / "out").failure.step, platform::Step::foreign);
    EXPECT_EQ(readFile(roots / "important"), kSecret);
    // Only a folder of root's own there leads further (the user's home: root's too).
    fs::create_symlink(roots / "old.key", scene.home / "k.key");
    EXPECT_TRUE(keys::loadKeyFile((scene.home / "k.key").string(), key));
}

// --- What a replacement takes over --------------------------------------------------------------

// A file of root's replaced by root's job where the neighbour may have chosen which file
// sits at the name: the replacement is no wider than a new file there. And, to show the
// difference, the same where no one else may rename: the replaced file's rules are kept.
struct ReplacementRow {
    const char* name;
    mode_t umask;
    // Sets the scene, the neighbour acting as they may; returns the output replaced.
    std::function<fs::path(const SharedFolderScene&)> set;
    std::optional<unsigned> mode;       // what the replacement's permission bits are
    std::optional<unsigned> otherBits;  // or what its group and other bits are at the most
    std::optional<gid_t> group;         // the replacement's group
    bool neighbourReads;                // the replacement, once made
};

void PrintTo(const ReplacementRow& row, std::ostream* out) {
    *out << row.name;
}

// A 0640 file of root's of the team's group, `name` in the team folder.
fs::path rootsTeamFile(const SharedFolderScene& scene, const char* name) {
    writeFile(scene.team / name, kSecret);
    giveTo(scene.team / name, kRootInTheTeam, 0640);
    return scene.team / name;
}

// Root's 0600 output, "out" in the team folder, over which the neighbour renames `from`.
fs::path renamedOverRootsOutput(const SharedFolderScene& scene, const fs::path& from) {
    writeFile(scene.team / "out", kSecret);
    giveTo(scene.team / "out", kRootAccount, 0600);
    EXPECT_TRUE(
        neighbourDoes([&] { return ::rename(from.c_str(), (scene.team / "out").c_str()) == 0; }));
    return scene.team / "out";
}

class Replacement : public ::testing::TestWithParam<ReplacementRow> {};

TEST_P(Replacement, WhereOthersMayRenameIsNoWiderThanANewFile) {
    REQUIRE_ROOT();
    const ReplacementRow& row = GetParam();
    const SharedFolderScene scene;
    writeFile(scene.roots / "in", kPlain);
    const fs::path output = row.set(scene);
    const jobs::JobResult result =
        underUmask(row.umask, [&] { return encrypt(scene.roots / "in", output); });
    ASSERT_EQ(result.outcome, jobs::Outcome::done);
    EXPECT_EQ(readFile(output), kEncrypted);
    const struct stat status = statusOf(output);
    if (row.mode) {
        EXPECT_EQ(status.st_mode & 07777, *row.mode);
    }
    if (row.otherBits) {
        EXPECT_EQ(status.st_mode & 077, *row.otherBits);
    }
    if (row.group) {
        EXPECT_EQ(status.st_gid, *row.group);
    }
    EXPECT_EQ(whatTheNeighbourGets(output), row.neighbourReads ? "read" : "refused");
}

INSTANTIATE_TEST_SUITE_P(
    HeldJudgement, Replacement,
    ::testing::Values(
        // The neighbour renamed root's 0640 group file over root's 0600 target: under umask
        // 077 a new file would be 0600, and so is the replacement.
        ReplacementRow{"groupFileRenamedOverTheTargetInTheTeamFolder", 077,
                       [](const SharedFolderScene& s) {
                           return renamedOverRootsOutput(s, rootsTeamFile(s, "shared-notes"));
                       },
                       0600u, std::nullopt, std::nullopt, false},
        // Where no one else may rename, the replaced file's rules are kept as they were.
        ReplacementRow{"groupFileInRootsOwnFolderKeepsItsRules", 077,
                       [](const SharedFolderScene& s) {
                           EXPECT_EQ(::chmod(s.roots.path().c_str(), 0755), 0);  // reachable
                           writeFile(s.roots / "group-file", kSecret);
                           giveTo(s.roots / "group-file", kRootInTheTeam, 0640);
                           return s.roots / "group-file";
                       },
                       0640u, std::nullopt, std::nullopt, true},
        // In a group folder without the set-group-id bit, under umask 027, the neighbour
        // renamed root's 0640 file of their group over root's target: carried over, that
        // group would let them read the output. A new file there gets root's group.
        ReplacementRow{"groupFileRenamedOverTheTargetWhereNewFilesGetRootsGroup", 027,
                       [](const SharedFolderScene& s) {
                           EXPECT_EQ(::chmod(s.team.path().c_str(), 0770), 0);
                           return renamedOverRootsOutput(s, rootsTeamFile(s, "notes"));
                       },
                       std::nullopt, std::nullopt, gid_t{0}, false},
        // The neighbour moved one of root's group files out of the team folder to the name
        // of root's output in a sticky folder: the replacement is no wider than a new file
        // there.
        ReplacementRow{"groupFileMovedIntoAStickyFolderAtTheOutputsName", 077,
                       [](const SharedFolderScene& s) {
                           const fs::path report = rootsTeamFile(s, "report");
                           EXPECT_TRUE(neighbourDoes([&] {
                               return ::rename(report.c_str(), (s.sticky / "out").c_str()) == 0;
                           }));
                           return s.sticky / "out";
                       },
                       std::nullopt, 0u, std::nullopt, false}),
    [](const ::testing::TestParamInfo<ReplacementRow>& info) {
        return std::string(info.param.name);
    });

TEST(HeldJudgement, AReplacementLeavesNoAccessListInheritedFromItsFolder) {
    REQUIRE_ROOT();
    // The folder's default access list names the neighbour; the file replaced had no list.
    // The replacement has the replaced file's rules, not the folder's default.
    const SharedFolderScene scene;
    const FolderUnderTmp& roots = scene.roots;
    ASSERT_EQ(::chmod(roots.path().c_str(), 0755), 0);
    writeFile(roots / "in", kPlain);
    writeFile(roots / "out", kSecret);
    giveTo(roots / "out", kRootAccount, 0600);
    if (!setAccessList(roots.path(), kDefaultList,
                       {{0x01, 7, kNone},
                        {0x02, 6, kOtherUser},
                        {0x04, 5, kNone},
                        {0x10, 7, kNone},
                        {0x20, 5, kNone}})) {
        GTEST_SKIP() << "no access lists on " << roots.path();
    }
    ASSERT_EQ(encrypt(roots / "in", roots / "out").outcome, jobs::Outcome::done);
    EXPECT_EQ(test_support::attribute(roots / "out", kAccessList), std::nullopt);
    EXPECT_EQ(statusOf(roots / "out").st_mode & 07777, 0600u);
    EXPECT_EQ(whatTheNeighbourGets(roots / "out"), "refused");
}

// --- The private folder -----------------------------------------------------------------------

TEST(HeldJudgement, APrivateFolderExchangedBeforeItIsUsedIsNeitherUsedNorRemoved) {
    REQUIRE_ROOT();
    // The moment the private folder exists, the neighbour exchanges it (RENAME_EXCHANGE)
    // with a folder they may move in the team folder: one of root's own that is not private
    // (a default access list for the group), or one of their own holding a file at the
    // pending file's name. Either is refused before anything is made in it, and stays.
    struct Case {
        const char* what;
        bool roots;
    };
    for (const Case& c : {Case{"root's folder with a default access list", true},
                          Case{"the neighbour's folder", false}}) {
        SCOPED_TRACE(c.what);
        const SharedFolderScene scene;
        const FolderUnderTmp& team = scene.team;
        writeFile(scene.roots / "in", kPlain);
        const fs::path other = team / "other";
        if (c.roots) {
            ASSERT_TRUE(fs::create_directory(other));
            giveTo(other, kRootInTheTeam, 0700);
            if (!setAccessList(other, kDefaultList,
                               {{0x01, 7, kNone}, {0x04, 6, kNone}, {0x20, 0, kNone}})) {
                GTEST_SKIP() << "no access lists on " << team.path();
            }
        } else {
            ASSERT_TRUE(neighbourDoes([&] {
                return ::mkdir(other.c_str(), 0777) == 0 && ::chmod(other.c_str(), 0777) == 0 &&
                       ::close(::open((other / "out").c_str(), O_WRONLY | O_CREAT, 0666)) == 0;
            }));
        }
        const HookAt neighbour(
            OutputMoment::afterPrivateFolderMade,
            [&] {
                ASSERT_TRUE(neighbourDoes([&] {
                    const auto pending = temporaryFilesIn(team.path());
                    return pending.size() == 1 &&
                           ::renameat2(AT_FDCWD, (team / pending[0]).c_str(), AT_FDCWD,
                                       other.c_str(), RENAME_EXCHANGE) == 0;
                }));
            },
            HookAt::Runs::once);
        const jobs::JobResult result = encrypt(scene.roots / "in", team / "out");
        EXPECT_EQ(result.outcome, jobs::Outcome::failed);
        EXPECT_EQ(result.failure.step, platform::Step::create);
        EXPECT_FALSE(fs::exists(team / "out"));
        // Whatever now sits at the private name is left alone, as is the folder exchanged.
        const auto pending = temporaryFilesIn(team.path());
        ASSERT_EQ(pending.size(), 1u);
        EXPECT_TRUE(fs::is_directory(team / pending[0]));
        if (!c.roots) {
            EXPECT_EQ(fs::file_size(team / pending[0] / "out"), 0u);
        }
    }
}

// --- What an input the neighbour may have chosen passes on ------------------------------------

// Root decrypts an input the neighbour may have chosen (a file of root's they renamed or
// moved to the name root was offered), or into a folder they may have swapped: the output
// shares no more than the input did, and nothing with them. And, to show the difference,
// where no one else may have chosen, the output gets what a new file gets.
struct ChosenInputRow {
    const char* name;
    mode_t umask;
    // Sets the scene, the neighbour acting as they may; returns the input and the output,
    // or nothing where the file system keeps no access lists.
    std::function<std::optional<std::pair<fs::path, fs::path>>(const SharedFolderScene&)> set;
    std::optional<unsigned> mode;        // what the output's permission bits are
    std::optional<unsigned> closedBits;  // or which of them must be clear
    std::optional<gid_t> group;          // the output's group
    bool neighbourReads;                 // the output, once made
};

void PrintTo(const ChosenInputRow& row, std::ostream* out) {
    *out << row.name;
}

using InputAndOutput = std::optional<std::pair<fs::path, fs::path>>;

// Root's encrypted file `name` in `folder`, given to `owner` with `mode`.
fs::path rootsEncrypted(const FolderUnderTmp& folder, const char* name, Account owner,
                        mode_t mode) {
    writeFile(folder / name, kEncrypted);
    giveTo(folder / name, owner, mode);
    return folder / name;
}

// The neighbour renames `from` to `to`, which they may.
void neighbourRenames(const fs::path& from, const fs::path& to) {
    EXPECT_TRUE(neighbourDoes([&] { return ::rename(from.c_str(), to.c_str()) == 0; }))
        << from << " to " << to;
}

// The default access list of root's own folder lets the neighbour read what is made there,
// as root chose; false where the file system keeps none.
bool rootsFolderSharedWithTheNeighbour(const SharedFolderScene& s) {
    return setAccessList(s.roots.path(), kDefaultList,
                         {{0x01, 7, kNone},
                          {0x02, 4, kOtherUser},
                          {0x04, 4, kNone},
                          {0x10, 4, kNone},
                          {0x20, 0, kNone}});
}

constexpr gid_t kThirdGroup = 4253;  // a group the neighbour is not in

class ChosenInput : public ::testing::TestWithParam<ChosenInputRow> {};

TEST_P(ChosenInput, TheOutputSharesNoMoreThanTheInputDid) {
    REQUIRE_ROOT();
    const ChosenInputRow& row = GetParam();
    const SharedFolderScene scene;
    // Root's own folder, which the neighbour may enter: what they cannot read there is kept
    // from them by the file's own rules.
    ASSERT_EQ(::chmod(scene.roots.path().c_str(), 0755), 0);
    const InputAndOutput files = row.set(scene);
    if (!files) {
        GTEST_SKIP() << "no access lists in " << scene.roots.path();
    }
    const auto& [input, output] = *files;
    const jobs::JobResult result = underUmask(row.umask, [&] { return decrypt(input, output); });
    ASSERT_EQ(result.outcome, jobs::Outcome::done);
    EXPECT_EQ(readFile(output), kPlain);
    const struct stat status = statusOf(output);
    if (row.mode) {
        EXPECT_EQ(status.st_mode & 07777, *row.mode);
    }
    if (row.closedBits) {
        EXPECT_EQ(status.st_mode & *row.closedBits, 0u);
    }
    if (row.group) {
        EXPECT_EQ(status.st_gid, *row.group);
    }
    EXPECT_EQ(whatTheNeighbourGets(output), row.neighbourReads ? "read" : "refused");
}

INSTANTIATE_TEST_SUITE_P(
    HeldJudgement, ChosenInput,
    ::testing::Values(
        // In the team folder the neighbour offered a file to decrypt, then renamed root's
        // own 0600 encrypted file over it. Under umask 027 a new file there is 0640 and of
        // the team's group: the output of an input only root could read stays root's alone.
        ChosenInputRow{"rootsPrivateFileRenamedOverTheOfferedOne", 027,
                       [](const SharedFolderScene& s) -> InputAndOutput {
                           const fs::path mine =
                               rootsEncrypted(s.team, "mine.idea", kRootAccount, 0600);
                           EXPECT_TRUE(neighbourDoes([&] {
                               return ::close(::open((s.team / "offered.idea").c_str(),
                                                     O_WRONLY | O_CREAT, 0640)) == 0;
                           }));
                           neighbourRenames(mine, s.team / "offered.idea");
                           return std::pair{s.team / "offered.idea", s.team / "offered.txt"};
                       },
                       std::nullopt, 077u, std::nullopt, false},
        // An input where no one else may rename gives the output what a new file gets.
        ChosenInputRow{"rootsPrivateFileWhereNoOneElseMayRename", 022,
                       [](const SharedFolderScene& s) -> InputAndOutput {
                           return std::pair{
                               rootsEncrypted(s.roots, "mine.idea", kRootAccount, 0600),
                               s.roots / "mine.txt"};
                       },
                       0644u, std::nullopt, std::nullopt, true},
        // A file of root's that a third group may read, renamed by the neighbour to the name
        // they offered: its output shares no more than it did, with root's group.
        ChosenInputRow{"thirdGroupsFileRenamedToTheOfferedName", 022,
                       [](const SharedFolderScene& s) -> InputAndOutput {
                           const fs::path others =
                               rootsEncrypted(s.team, "others.idea", {0, kThirdGroup}, 0660);
                           neighbourRenames(others, s.team / "offered.idea");
                           return std::pair{s.team / "offered.idea", s.roots / "from-team.txt"};
                       },
                       std::nullopt, 07u, std::nullopt, false},
        // Root's 0600 file moved by the neighbour into a sticky folder, where no second name
        // and no rename shows.
        ChosenInputRow{"rootsPrivateFileMovedIntoAStickyFolder", 022,
                       [](const SharedFolderScene& s) -> InputAndOutput {
                           const fs::path diary =
                               rootsEncrypted(s.team, "diary.idea", kRootAccount, 0600);
                           neighbourRenames(diary, s.sticky / "msg.idea");
                           return std::pair{s.sticky / "msg.idea", s.roots / "msg.txt"};
                       },
                       std::nullopt, 077u, std::nullopt, false},
        // Root's private folder and its folder shared with the group, swapped by the
        // neighbour: what is made in a folder found where others may rename is root's alone.
        ChosenInputRow{"rootsPrivateAndGroupFoldersSwapped", 022,
                       [](const SharedFolderScene& s) -> InputAndOutput {
                           const fs::path secret =
                               rootsEncrypted(s.roots, "secret.idea", kRootAccount, 0644);
                           EXPECT_EQ(::mkdir((s.team / "private").c_str(), 0700), 0);
                           EXPECT_EQ(::mkdir((s.team / "docs").c_str(), 0770), 0);
                           giveTo(s.team / "docs", kRootInTheTeam, 02770);
                           neighbourRenames(s.team / "private", s.team / "old");
                           neighbourRenames(s.team / "docs", s.team / "private");
                           return std::pair{secret, s.team / "private" / "out.txt"};
                       },
                       std::nullopt, 077u, std::nullopt, false},
        // Both at once: an input readable by all in a sticky folder, and an output folder the
        // neighbour swapped for root's group folder. The output grants its group nothing.
        ChosenInputRow{"inputOpenToAllInAStickyFolderAndTheOutputFolderSwapped", 022,
                       [](const SharedFolderScene& s) -> InputAndOutput {
                           const fs::path in =
                               rootsEncrypted(s.sticky, "in.idea", kRootAccount, 0644);
                           EXPECT_EQ(::mkdir((s.team / "private").c_str(), 0700), 0);
                           EXPECT_EQ(::mkdir((s.team / "public").c_str(), 0755), 0);
                           neighbourRenames(s.team / "private", s.team / "gone");
                           neighbourRenames(s.team / "public", s.team / "private");
                           return std::pair{in, s.team / "private" / "out.txt"};
                       },
                       std::nullopt, 077u, std::nullopt, false},
        // In the set-group-id team folder every new file is the team's. Bits that root's
        // files granted their own group (root's) must not pass to the team's group: an input
        // of root's group, 0640, renamed by the neighbour to the name they offered...
        ChosenInputRow{"rootsGroupFileRenamedToTheOfferedNameInTheTeamFolder", 022,
                       [](const SharedFolderScene& s) -> InputAndOutput {
                           const fs::path mine =
                               rootsEncrypted(s.team, "private.idea", kRootAccount, 0640);
                           neighbourRenames(mine, s.team / "report.idea");
                           return std::pair{s.team / "report.idea", s.team / "report.txt"};
                       },
                       std::nullopt, std::nullopt, std::nullopt, false},
        // ...a 0640 file of root's group replaced there: the replacement is the team's...
        ChosenInputRow{"rootsGroupFileReplacedInTheTeamFolder", 022,
                       [](const SharedFolderScene& s) -> InputAndOutput {
                           writeFile(s.team / "notes", kSecret);
                           giveTo(s.team / "notes", kRootAccount, 0640);
                           return std::pair{
                               rootsEncrypted(s.roots, "secret.idea", kRootAccount, 0600),
                               s.team / "notes"};
                       },
                       std::nullopt, std::nullopt, kTeamGroup, false},
        // ...and a 0644 file whose access list denies the neighbour, replaced in a sticky
        // folder.
        ChosenInputRow{"fileWhoseAccessListDeniesTheNeighbourReplacedInAStickyFolder", 022,
                       [](const SharedFolderScene& s) -> InputAndOutput {
                           writeFile(s.sticky / "out", kSecret);
                           giveTo(s.sticky / "out", kRootAccount, 0644);
                           if (!setAccessList(s.sticky / "out", kAccessList,
                                              {{0x01, 6, kNone},
                                               {0x02, 0, kOtherUser},
                                               {0x04, 4, kNone},
                                               {0x10, 4, kNone},
                                               {0x20, 4, kNone}})) {
                               return std::nullopt;
                           }
                           EXPECT_EQ(whatTheNeighbourGets(s.sticky / "out"), "refused");
                           return std::pair{
                               rootsEncrypted(s.roots, "secret.idea", kRootAccount, 0600),
                               s.sticky / "out"};
                       },
                       std::nullopt, std::nullopt, std::nullopt, false},
        // Root's output folder has a default access list that lets the neighbour read what
        // is made there, as root chose. The neighbour moved root's 0640 file of root's own
        // group, which they cannot read, into a sticky folder for root to decrypt there: the
        // output's group bits would be its list's mask, which every named entry gets.
        ChosenInputRow{"rootsGroupFileMovedIntoAStickyFolderForAFolderWithAnAccessList", 022,
                       [](const SharedFolderScene& s) -> InputAndOutput {
                           if (!rootsFolderSharedWithTheNeighbour(s)) {
                               return std::nullopt;
                           }
                           const fs::path plan =
                               rootsEncrypted(s.team, "plan.idea", kRootAccount, 0640);
                           EXPECT_EQ(whatTheNeighbourGets(plan), "refused");
                           neighbourRenames(plan, s.sticky / "note.idea");
                           return std::pair{s.sticky / "note.idea", s.roots / "note"};
                       },
                       std::nullopt, 070u, std::nullopt, false},
        // What root makes there from a file of its own found where no one else may write
        // keeps the list as root set it.
        ChosenInputRow{"rootsOwnFileForAFolderWithAnAccessList", 022,
                       [](const SharedFolderScene& s) -> InputAndOutput {
                           if (!rootsFolderSharedWithTheNeighbour(s)) {
                               return std::nullopt;
                           }
                           return std::pair{
                               rootsEncrypted(s.roots, "mine.idea", kRootAccount, 0644),
                               s.roots / "mine"};
                       },
                       std::nullopt, std::nullopt, std::nullopt, true}),
    [](const ::testing::TestParamInfo<ChosenInputRow>& info) {
        return std::string(info.param.name);
    });

}  // namespace
