// What the walk judged is what the job uses, and no neighbour picks which of the user's
// files sits at a name: each scene is a local user's attack on a job of root's (CI runs as
// root) or of an ordinary user's, played by child processes that drop to unprivileged
// accounts (other_user.h). The neighbour is kOtherUser; "team" folders (mode 2770, not
// sticky) let them rename anything in them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "access_lists.h"
#include "accepting_events.h"
#include "jobs/file_job.h"
#include "keys/key_file.h"
#include "other_user.h"
#include "output_hooks.h"
#include "scratch.h"
#include "test_key.h"

namespace {

namespace fs = std::filesystem;
using test_support::asOtherUser;
using test_support::asUser;
using test_support::Bytes;
using test_support::FolderUnderRoot;
using test_support::FolderUnderTmp;
using test_support::HookAt;
using test_support::kOtherGroup;
using test_support::kOtherUser;
using test_support::kSecondGroup;
using test_support::kSecondUser;
using test_support::OutputMoment;
using test_support::readFile;
using test_support::temporaryFilesIn;
using test_support::writeFile;
using test_support::kKey;

const Bytes kPlain = test_support::patternBytes(300000, 33);
const Bytes kEncrypted = test_support::transformByBlocks(kPlain, idea::encryptionTable(kKey));
const Bytes kSecret(40, 0x5e);  // what a file of the victim's holds
const Bytes kTheirs(24, 0x7a);  // what a file of the neighbour's holds

struct stat statusOf(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status;
}

void ownAs(const fs::path& path, uid_t user, gid_t group, mode_t mode) {
    ASSERT_EQ(::lchown(path.c_str(), user, group), 0) << path;
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

// The neighbour's action, which must have been carried out.
void asNeighbour(const std::function<bool()>& action) {
    ASSERT_EQ(asOtherUser([&] { return std::string(action() ? "done" : "failed"); }),
              std::string("done"));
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

// --- The file agreed to be replaced is held -----------------------------------------------------

TEST(HeldJudgement, AReplacedFileIsHeldSoItsNumberCannotPassToTheNeighbours) {
    REQUIRE_ROOT();
    // Root replaces its own 0600 file in a team folder. While the job runs, the neighbour
    // removes it and makes files of theirs at its name until one gets its inode number. Held
    // open, the number is never free: the commit finds another file at the name, replaces
    // nothing and hands the neighbour nothing.
    FolderUnderTmp team{0, kOtherGroup, 02770};
    writeFile(team / "in", kPlain);
    writeFile(team / "out", kSecret);
    ownAs(team / "out", 0, 0, 0600);
    const ino_t agreed = statusOf(team / "out").st_ino;
    ActingEvents events;
    events.duringWrite = [&] {
        asNeighbour([&] {
            const fs::path out = team / "out";
            ::unlink(out.c_str());
            for (int attempt = 0; attempt < 64; ++attempt) {
                const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
                struct stat status {};
                if (fd < 0 || ::fstat(fd, &status) != 0) {
                    return false;
                }
                const bool written = ::fchmod(fd, 0666) == 0 &&
                                     ::write(fd, kTheirs.data(), kTheirs.size()) ==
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
            const bool written = fd >= 0 && ::fchmod(fd, 0666) == 0 &&
                                 ::write(fd, kTheirs.data(), kTheirs.size()) ==
                                     static_cast<ssize_t>(kTheirs.size());
            return ::close(fd) == 0 && written;
        });
    };
    const jobs::JobResult result =
        jobs::encryptFile(jobs::FileJob{(team / "in").string(), (team / "out").string(), kKey}, events);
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
    // home, say): no group or other bit lets anyone else in, yet its owner chooses every
    // link in it.
    FolderUnderRoot theirs{kOtherUser, kOtherGroup, 0755};
    FolderUnderRoot roots{0, 0, 0700};
    FolderUnderRoot users{kSecondUser, kSecondGroup, 0700};
    writeFile(roots / "in", kPlain);
    writeFile(roots / "secret", kSecret);
    ownAs(roots / "secret", 0, 0, 0600);
    writeFile(users / "diary", kSecret);
    ownAs(users / "diary", kSecondUser, kSecondGroup, 0600);
    asNeighbour([&] {
        return ::symlink((roots / "secret").c_str(), (theirs / "out.idea").c_str()) == 0 &&
               ::symlink((roots / "cron-job").c_str(), (theirs / "result.txt").c_str()) == 0 &&
               ::symlink((users / "diary").c_str(), (theirs / "offered").c_str()) == 0;
    });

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
    asNeighbour([&] { return ::symlink((roots / "mine").c_str(), (theirs / "typed").c_str()) == 0; });
    const int previous = ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(previous, 0);
    ASSERT_EQ(::chdir(theirs.path().c_str()), 0);
    const jobs::JobResult result = encrypt(roots / "in", "typed");
    ASSERT_EQ(::fchdir(previous), 0);
    ::close(previous);
    EXPECT_EQ(result.failure.step, platform::Step::foreign);
    EXPECT_EQ(readFile(roots / "mine"), kSecret);
}

// --- The folder that receives the output ----------------------------------------------------

TEST(HeldJudgement, PastASharedFolderTheOutputIsMadeOnlyInAFolderOfTheUsersOrRoots) {
    REQUIRE_ROOT();
    // Before root's `mkdir -p shared/dir`, the neighbour made `dir` (0777 for an ordinary
    // user's job; for root, 0700 would do): the output would be theirs to read.
    FolderUnderTmp shared{0, 0, 01777};
    FolderUnderTmp roots{0, 0, 0700};
    writeFile(roots / "in", kPlain);
    asNeighbour([&] { return ::mkdir((shared / "dir").c_str(), 0777) == 0 && ::chmod((shared / "dir").c_str(), 0777) == 0; });
    const jobs::JobResult result = encrypt(roots / "in", shared / "dir" / "out");
    EXPECT_EQ(result.outcome, jobs::Outcome::failed);
    EXPECT_EQ(result.failure.step, platform::Step::place);
    EXPECT_EQ(result.failure.error, EACCES);
    EXPECT_TRUE(fs::is_empty(shared / "dir"));

    // A folder of root's own there is used as ever.
    ASSERT_TRUE(fs::create_directory(shared / "own"));
    EXPECT_EQ(encrypt(roots / "in", shared / "own" / "out").outcome, jobs::Outcome::done);
    EXPECT_EQ(readFile(shared / "own" / "out"), kEncrypted);
}

// --- Inputs and key files the neighbour placed ----------------------------------------------

TEST(HeldJudgement, ASecondNameOfAFilePastASharedFolderIsNeitherInputNorKey) {
    REQUIRE_ROOT();
    // With fs.protected_hardlinks off, anyone may give a readable file of root's, or a
    // user's 0600 diary, a second name in /tmp and offer it as a key file or an input. (Root
    // makes the links here, as the kernel would let the neighbour.)
    FolderUnderTmp shared{0, 0, 01777};
    FolderUnderTmp roots{0, 0, 0755};
    writeFile(roots / "readable", Bytes(kKey.begin(), kKey.end()));
    ASSERT_EQ(::link((roots / "readable").c_str(), (shared / "key").c_str()), 0);
    idea::Key key{};
    const keys::KeyFileLoad load = keys::loadKeyFile((shared / "key").string(), key);
    EXPECT_EQ(load.outcome, keys::KeyFileOutcome::failed);
    EXPECT_EQ(load.failure, (platform::Failure{platform::Step::find, EACCES}));
    EXPECT_EQ(key, idea::Key{});

    FolderUnderTmp users{kSecondUser, kSecondGroup, 0700};
    writeFile(users / "diary", kPlain);
    ownAs(users / "diary", kSecondUser, kSecondGroup, 0600);
    ASSERT_EQ(::link((users / "diary").c_str(), (shared / "offered").c_str()), 0);
    const auto told = asUser(kSecondUser, kSecondGroup, [&] {
        const jobs::JobResult result = encrypt(shared / "offered", users / "for-them");
        return std::to_string(static_cast<int>(result.outcome)) + "/" +
               std::to_string(static_cast<int>(result.failure.step)) + "/" +
               std::to_string(result.failure.error);
    });
    EXPECT_EQ(told, std::to_string(static_cast<int>(jobs::Outcome::failed)) + "/" +
                        std::to_string(static_cast<int>(platform::Step::find)) + "/" +
                        std::to_string(EACCES));
    EXPECT_FALSE(fs::exists(users / "for-them"));

    // The only name of a file in the same place is read as ever.
    writeFile(shared / "single", Bytes(kKey.begin(), kKey.end()));
    EXPECT_TRUE(keys::loadKeyFile((shared / "single").string(), key));
    EXPECT_EQ(key, kKey);
}

TEST(HeldJudgement, AKeyFileTheNeighbourMayHaveChosenIsWarnedAbout) {
    REQUIRE_ROOT();
    // In a team folder the neighbour renamed one of root's group-readable files over root's
    // key file: root's own file, at a name the neighbour chose.
    FolderUnderTmp team{0, kOtherGroup, 02770};
    writeFile(team / "k.key", Bytes(kKey.begin(), kKey.end()));
    ownAs(team / "k.key", 0, 0, 0600);
    writeFile(team / "notes", Bytes(16, 0x11));
    ownAs(team / "notes", 0, kOtherGroup, 0640);
    asNeighbour([&] { return ::rename((team / "notes").c_str(), (team / "k.key").c_str()) == 0; });
    idea::Key key{};
    const keys::KeyFileLoad load = keys::loadKeyFile((team / "k.key").string(), key);
    ASSERT_TRUE(load);
    EXPECT_EQ(load.exposure, platform::FileExposure::placedByOthers);

    // The same file in a folder of root's own, inside a sticky folder: no one else may rename
    // there, so nothing is said.
    FolderUnderTmp roots{0, 0, 0700};
    writeFile(roots / "k.key", Bytes(kKey.begin(), kKey.end()));
    ownAs(roots / "k.key", 0, 0, 0600);
    EXPECT_EQ(keys::loadKeyFile((roots / "k.key").string(), key).exposure,
              platform::FileExposure::privateToUser);
}

TEST(HeldJudgement, APipeOfTheUsersOwnThatOthersMayWriteIsWarnedAbout) {
    // `mkfifo -m 622`: the user's pipe, but anyone may write the key into it.
    const fs::path folder = fs::temp_directory_path() / ("ideacrypt-pipe-" + std::to_string(::getpid()));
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
    // would write their key into) at the name in a team folder: the file judged is read.
    FolderUnderTmp team{0, kOtherGroup, 02770};
    writeFile(team / "k.key", Bytes(kKey.begin(), kKey.end()));
    ownAs(team / "k.key", 0, 0, 0600);
    const HookAt neighbour(
        OutputMoment::afterInputJudged,
        [&] {
            asNeighbour([&] {
                return ::rename((team / "k.key").c_str(), (team / "moved").c_str()) == 0 &&
                       ::mkfifo((team / "k.key").c_str(), 0666) == 0;
            });
        },
        HookAt::Runs::once);
    idea::Key key{};
    const keys::KeyFileLoad load = keys::loadKeyFile((team / "k.key").string(), key);
    ASSERT_TRUE(load);
    EXPECT_EQ(key, kKey);
    EXPECT_TRUE(fs::is_fifo(team / "k.key")) << "the neighbour never acted";
}

// --- What a replacement takes over --------------------------------------------------------------

TEST(HeldJudgement, WhereOthersMayRenameAReplacementIsNoWiderThanANewFile) {
    REQUIRE_ROOT();
    // The neighbour renamed root's 0640 group file over root's 0600 target: under umask 077
    // a new file would be 0600, and so is the replacement.
    FolderUnderTmp team{0, kOtherGroup, 02770};
    FolderUnderTmp roots{0, 0, 0700};
    writeFile(roots / "in", kPlain);
    writeFile(team / "out", kSecret);
    ownAs(team / "out", 0, 0, 0600);
    writeFile(team / "shared-notes", kSecret);
    ownAs(team / "shared-notes", 0, kOtherGroup, 0640);
    asNeighbour([&] { return ::rename((team / "shared-notes").c_str(), (team / "out").c_str()) == 0; });
    const mode_t previous = ::umask(077);
    const jobs::JobResult result = encrypt(roots / "in", team / "out");
    ::umask(previous);
    ASSERT_EQ(result.outcome, jobs::Outcome::done);
    EXPECT_EQ(statusOf(team / "out").st_mode & 07777, 0600u);
    EXPECT_EQ(readFile(team / "out"), kEncrypted);

    // Where no one else may rename, the replaced file's rules are kept as they were.
    writeFile(roots / "group-file", kSecret);
    ownAs(roots / "group-file", 0, kOtherGroup, 0640);
    ::umask(077);
    EXPECT_EQ(encrypt(roots / "in", roots / "group-file").outcome, jobs::Outcome::done);
    ::umask(previous);
    EXPECT_EQ(statusOf(roots / "group-file").st_mode & 07777, 0640u);
}

TEST(HeldJudgement, AReplacementLeavesNoAccessListInheritedFromItsFolder) {
    REQUIRE_ROOT();
    // The folder's default access list names the neighbour; the file replaced had no list.
    // The replacement has the replaced file's rules, not the folder's default.
    FolderUnderTmp roots{0, 0, 0755};
    writeFile(roots / "in", kPlain);
    writeFile(roots / "out", kSecret);
    ownAs(roots / "out", 0, 0, 0600);
    const std::string defaults = test_support::accessList(
        {{0x01, 7, 0xffffffff}, {0x02, 6, kOtherUser}, {0x04, 5, 0xffffffff},
         {0x10, 7, 0xffffffff}, {0x20, 5, 0xffffffff}});
    if (::setxattr(roots.path().c_str(), "system.posix_acl_default", defaults.data(),
                   defaults.size(), 0) != 0) {
        GTEST_SKIP() << "no access lists on " << roots.path();
    }
    ASSERT_EQ(encrypt(roots / "in", roots / "out").outcome, jobs::Outcome::done);
    EXPECT_EQ(test_support::attribute(roots / "out", "system.posix_acl_access"), std::nullopt);
    EXPECT_EQ(statusOf(roots / "out").st_mode & 07777, 0600u);
    const auto read = asOtherUser([&] { return std::string(::open((roots / "out").c_str(), O_RDONLY) >= 0 ? "read" : "refused"); });
    EXPECT_EQ(read, std::string("refused"));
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
        FolderUnderTmp team{0, kOtherGroup, 02770};
        FolderUnderTmp roots{0, 0, 0700};
        writeFile(roots / "in", kPlain);
        const fs::path other = team / "other";
        if (c.roots) {
            ASSERT_TRUE(fs::create_directory(other));
            ownAs(other, 0, kOtherGroup, 0700);
            const std::string defaults = test_support::accessList(
                {{0x01, 7, 0xffffffff}, {0x04, 6, 0xffffffff}, {0x20, 0, 0xffffffff}});
            if (::setxattr(other.c_str(), "system.posix_acl_default", defaults.data(),
                           defaults.size(), 0) != 0) {
                GTEST_SKIP() << "no access lists on " << team.path();
            }
        } else {
            asNeighbour([&] {
                return ::mkdir(other.c_str(), 0777) == 0 && ::chmod(other.c_str(), 0777) == 0 &&
                       ::close(::open((other / "out").c_str(), O_WRONLY | O_CREAT, 0666)) == 0;
            });
        }
        const HookAt neighbour(
            OutputMoment::afterPrivateFolderMade,
            [&] {
                asNeighbour([&] {
                    const auto pending = temporaryFilesIn(team.path());
                    return pending.size() == 1 &&
                           ::renameat2(AT_FDCWD, (team / pending[0]).c_str(), AT_FDCWD,
                                       other.c_str(), RENAME_EXCHANGE) == 0;
                });
            },
            HookAt::Runs::once);
        const jobs::JobResult result = encrypt(roots / "in", team / "out");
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

TEST(HeldJudgement, AnOutputFolderTheUserMayNotWriteFailsWithTheSystemsReason) {
    REQUIRE_ROOT();
    FolderUnderTmp roots{0, 0, 0755};
    FolderUnderTmp users{kSecondUser, kSecondGroup, 0700};
    writeFile(users / "in", kPlain);
    ownAs(users / "in", kSecondUser, kSecondGroup, 0600);
    const auto told = asUser(kSecondUser, kSecondGroup, [&] {
        const jobs::JobResult result = encrypt(users / "in", roots / "out");
        return std::to_string(static_cast<int>(result.failure.step)) + "/" + std::to_string(result.failure.error);
    });
    EXPECT_EQ(told, std::to_string(static_cast<int>(platform::Step::create)) + "/" +
                        std::to_string(EACCES));
    EXPECT_TRUE(fs::is_empty(roots.path()));
}

}  // namespace

namespace {

// --- Found in the red-team round ---------------------------------------------------------------

TEST(HeldJudgement, WhereOthersMayRenameAReplacementKeepsTheGroupANewFileGets) {
    REQUIRE_ROOT();
    // In a group folder without the set-group-id bit, under umask 027, the neighbour renamed
    // root's 0640 file of their group over root's target: carried over, that group would
    // let them read the output. A new file there gets root's group.
    FolderUnderTmp team{0, kOtherGroup, 0770};
    FolderUnderTmp roots{0, 0, 0700};
    writeFile(roots / "in", kPlain);
    writeFile(team / "out", kSecret);
    ownAs(team / "out", 0, 0, 0600);
    writeFile(team / "notes", kSecret);
    ownAs(team / "notes", 0, kOtherGroup, 0640);
    asNeighbour([&] { return ::rename((team / "notes").c_str(), (team / "out").c_str()) == 0; });
    const mode_t previous = ::umask(027);
    const jobs::JobResult result = encrypt(roots / "in", team / "out");
    ::umask(previous);
    ASSERT_EQ(result.outcome, jobs::Outcome::done);
    EXPECT_EQ(statusOf(team / "out").st_gid, 0u);
    const auto read = asOtherUser(
        [&] { return std::string(::open((team / "out").c_str(), O_RDONLY) >= 0 ? "read" : "refused"); });
    EXPECT_EQ(read, std::string("refused"));
}

TEST(HeldJudgement, WhereOthersMayWriteEvenTheUsersOwnLinkIsNotFollowed) {
    REQUIRE_ROOT();
    // The neighbour moved one of root's own links to the output's name, or to the key
    // file's: it would lead to a file of root's they chose.
    FolderUnderTmp team{0, kOtherGroup, 02770};
    FolderUnderTmp roots{0, 0, 0700};
    writeFile(roots / "in", kPlain);
    writeFile(roots / "important", kSecret);
    writeFile(roots / "old.key", Bytes(16, 0x42));
    fs::create_symlink(roots / "important", team / "link-to-important");
    fs::create_symlink(roots / "old.key", team / "link-to-old-key");
    writeFile(team / "out", kSecret);
    asNeighbour([&] {
        return ::rename((team / "link-to-important").c_str(), (team / "out").c_str()) == 0 &&
               ::rename((team / "link-to-old-key").c_str(), (team / "k.key").c_str()) == 0;
    });
    const jobs::JobResult result = encrypt(roots / "in", team / "out");
    EXPECT_EQ(result.failure.step, platform::Step::foreign);
    EXPECT_EQ(readFile(roots / "important"), kSecret);
    idea::Key key{};
    EXPECT_EQ(keys::loadKeyFile((team / "k.key").string(), key).failure,
              (platform::Failure{platform::Step::find, EACCES}));

    // Nor in a sticky folder, where the neighbour may move it in from the team folder
    // (another folder they may write on the same file system), though not rename it away.
    FolderUnderTmp sticky{0, 0, 01777};
    fs::create_symlink(roots / "important", team / "current");
    asNeighbour([&] { return ::rename((team / "current").c_str(), (sticky / "out").c_str()) == 0; });
    EXPECT_EQ(encrypt(roots / "in", sticky / "out").failure.step, platform::Step::foreign);
    EXPECT_EQ(readFile(roots / "important"), kSecret);
    // Only a folder of root's own there leads further.
    FolderUnderTmp roots2{0, 0, 0700};
    fs::create_symlink(roots / "old.key", roots2 / "k.key");
    EXPECT_TRUE(keys::loadKeyFile((roots2 / "k.key").string(), key));
}

TEST(HeldJudgement, AWorkingFolderReachedThroughAnotherOwnersIsJudgedAsTyped) {
    REQUIRE_ROOT();
    // Root works in a folder inside the neighbour's: typed from "/", a new output there is
    // refused, and so it is by a relative name. In the neighbour's folder itself, reached
    // from "/" through root's folders, both may make one.
    FolderUnderRoot theirs{kOtherUser, kOtherGroup, 0755};
    FolderUnderRoot roots{0, 0, 0700};
    writeFile(roots / "in", kPlain);
    asNeighbour([&] { return ::mkdir((theirs / "d").c_str(), 0777) == 0 && ::chmod((theirs / "d").c_str(), 0777) == 0; });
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

TEST(HeldJudgement, ASecondNameOfRootsPipeIsNoKeyFile) {
    REQUIRE_ROOT();
    // As a hard link to a file, one to a pipe of root's in a sticky folder may be the
    // neighbour's choice of which pipe root reads its key from.
    FolderUnderTmp shared{0, 0, 01777};
    FolderUnderTmp roots{0, 0, 0700};
    ASSERT_EQ(::mkfifo((roots / "pipe").c_str(), 0600), 0);
    ASSERT_EQ(::link((roots / "pipe").c_str(), (shared / "k.key").c_str()), 0);
    const int writer = ::open((roots / "pipe").c_str(), O_RDWR);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, kKey.data(), kKey.size()), static_cast<ssize_t>(kKey.size()));
    idea::Key key{};
    const keys::KeyFileLoad load = keys::loadKeyFile((shared / "k.key").string(), key);
    ::close(writer);
    EXPECT_EQ(load.outcome, keys::KeyFileOutcome::failed);
    EXPECT_EQ(load.failure, (platform::Failure{platform::Step::find, EACCES}));
}

TEST(HeldJudgement, AnInputTheNeighbourMayHaveChosenSharesNoMoreThanItDid) {
    REQUIRE_ROOT();
    // In a team folder the neighbour offered a file to decrypt, then renamed root's own 0600
    // encrypted file over it. Under umask 027 a new file there is 0640 and of the team's
    // group: the output of an input only root could read stays root's alone.
    FolderUnderTmp team{0, kOtherGroup, 02770};
    writeFile(team / "mine.idea", kEncrypted);
    ownAs(team / "mine.idea", 0, 0, 0600);
    asNeighbour([&] {
        return ::close(::open((team / "offered.idea").c_str(), O_WRONLY | O_CREAT, 0640)) == 0 &&
               ::rename((team / "mine.idea").c_str(), (team / "offered.idea").c_str()) == 0;
    });
    const mode_t previous = ::umask(027);
    test_support::AcceptingEvents events;
    const jobs::JobResult result = jobs::decryptFile(
        jobs::FileJob{(team / "offered.idea").string(), (team / "offered.txt").string(), kKey},
        events);
    ::umask(previous);
    ASSERT_EQ(result.outcome, jobs::Outcome::done);
    EXPECT_EQ(readFile(team / "offered.txt"), kPlain);
    EXPECT_EQ(statusOf(team / "offered.txt").st_mode & 077, 0u);
    const auto read = asOtherUser([&] {
        return std::string(::open((team / "offered.txt").c_str(), O_RDONLY) >= 0 ? "read" : "refused");
    });
    EXPECT_EQ(read, std::string("refused"));

    // An input where no one else may rename gives the output what a new file gets.
    FolderUnderTmp roots{0, 0, 0755};
    writeFile(roots / "mine.idea", kEncrypted);
    ownAs(roots / "mine.idea", 0, 0, 0600);
    ::umask(022);
    EXPECT_EQ(jobs::decryptFile(jobs::FileJob{(roots / "mine.idea").string(),
                                              (roots / "mine.txt").string(), kKey},
                                events)
                  .outcome,
              jobs::Outcome::done);
    ::umask(previous);
    EXPECT_EQ(statusOf(roots / "mine.txt").st_mode & 07777, 0644u);
}

// Decrypts `input` to `output` as root under umask 022: true when done with the plaintext.
bool decryptedUnderUmask022(const fs::path& input, const fs::path& output) {
    const mode_t previous = ::umask(022);
    test_support::AcceptingEvents events;
    const jobs::JobResult result =
        jobs::decryptFile(jobs::FileJob{input.string(), output.string(), kKey}, events);
    ::umask(previous);
    return result.outcome == jobs::Outcome::done && readFile(output) == kPlain;
}

bool neighbourReads(const fs::path& path) {
    return asOtherUser([&] {
               return std::string(::open(path.c_str(), O_RDONLY) >= 0 ? "read" : "refused");
           }) == std::string("read");
}

TEST(HeldJudgement, WhatANeighbourMayHaveChosenGivesThemNothingToRead) {
    REQUIRE_ROOT();
    constexpr gid_t kThirdGroup = 4253;  // a group the neighbour is not in
    FolderUnderTmp team{0, kOtherGroup, 02770};
    FolderUnderTmp sticky{0, 0, 01777};
    FolderUnderTmp roots{0, 0, 0755};

    // A file of root's that a third group may read, renamed by the neighbour to the name
    // they offered: its output shares no more than it did, with root's group.
    writeFile(team / "others.idea", kEncrypted);
    ownAs(team / "others.idea", 0, kThirdGroup, 0660);
    asNeighbour([&] { return ::rename((team / "others.idea").c_str(), (team / "offered.idea").c_str()) == 0; });
    EXPECT_TRUE(decryptedUnderUmask022(team / "offered.idea", roots / "from-team.txt"));
    EXPECT_EQ(statusOf(roots / "from-team.txt").st_mode & 07, 0u);
    EXPECT_FALSE(neighbourReads(roots / "from-team.txt"));

    // Root's 0600 file moved by the neighbour into a sticky folder, where no second name
    // and no rename shows.
    writeFile(team / "diary.idea", kEncrypted);
    ownAs(team / "diary.idea", 0, 0, 0600);
    asNeighbour([&] { return ::rename((team / "diary.idea").c_str(), (sticky / "msg.idea").c_str()) == 0; });
    EXPECT_TRUE(decryptedUnderUmask022(sticky / "msg.idea", roots / "msg.txt"));
    EXPECT_EQ(statusOf(roots / "msg.txt").st_mode & 077, 0u);
    EXPECT_FALSE(neighbourReads(roots / "msg.txt"));

    // Root's private folder and its folder shared with the group, swapped by the neighbour:
    // what is made in a folder found where others may rename is root's alone.
    writeFile(roots / "secret.idea", kEncrypted);
    ASSERT_EQ(::mkdir((team / "private").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((team / "docs").c_str(), 0770), 0);
    ownAs(team / "docs", 0, kOtherGroup, 02770);
    asNeighbour([&] {
        return ::rename((team / "private").c_str(), (team / "old").c_str()) == 0 &&
               ::rename((team / "docs").c_str(), (team / "private").c_str()) == 0;
    });
    EXPECT_TRUE(decryptedUnderUmask022(roots / "secret.idea", team / "private" / "out.txt"));
    EXPECT_EQ(statusOf(team / "private" / "out.txt").st_mode & 077, 0u);
    EXPECT_FALSE(neighbourReads(team / "private" / "out.txt"));
}

TEST(HeldJudgement, AFileMovedIntoAStickyFolderGivesItsReplacementNothingWider) {
    REQUIRE_ROOT();
    // The neighbour moved one of root's group files out of the team folder to the name of
    // root's output in a sticky folder: the replacement is no wider than a new file there.
    FolderUnderTmp team{0, kOtherGroup, 02770};
    FolderUnderTmp sticky{0, 0, 01777};
    FolderUnderTmp roots{0, 0, 0700};
    writeFile(roots / "in", kPlain);
    writeFile(team / "report", kSecret);
    ownAs(team / "report", 0, kOtherGroup, 0640);
    asNeighbour([&] { return ::rename((team / "report").c_str(), (sticky / "out").c_str()) == 0; });
    const mode_t previous = ::umask(077);
    const jobs::JobResult result = encrypt(roots / "in", sticky / "out");
    ::umask(previous);
    ASSERT_EQ(result.outcome, jobs::Outcome::done);
    EXPECT_EQ(statusOf(sticky / "out").st_mode & 077, 0u);
    EXPECT_FALSE(neighbourReads(sticky / "out"));
}

TEST(HeldJudgement, AnInputInASharedFolderNeverWidensWhatAChosenFolderGets) {
    REQUIRE_ROOT();
    // Both at once: an input readable by all in a sticky folder, and an output folder the
    // neighbour swapped for root's group folder. The output grants its group nothing.
    FolderUnderTmp team{0, kOtherGroup, 02770};
    FolderUnderTmp sticky{0, 0, 01777};
    writeFile(sticky / "in.idea", kEncrypted);
    ownAs(sticky / "in.idea", 0, 0, 0644);
    ASSERT_EQ(::mkdir((team / "private").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((team / "public").c_str(), 0755), 0);
    asNeighbour([&] {
        return ::rename((team / "private").c_str(), (team / "gone").c_str()) == 0 &&
               ::rename((team / "public").c_str(), (team / "private").c_str()) == 0;
    });
    EXPECT_TRUE(decryptedUnderUmask022(sticky / "in.idea", team / "private" / "out.txt"));
    EXPECT_EQ(statusOf(team / "private" / "out.txt").st_mode & 077, 0u);
    EXPECT_FALSE(neighbourReads(team / "private" / "out.txt"));
}

TEST(HeldJudgement, WhatAFileSharedWithAnotherGroupGrantsIsNotHandedToTheFoldersGroup) {
    REQUIRE_ROOT();
    // In a set-group-id team folder every new file is the team's. Bits that root's files
    // granted their own group (root's) must not pass to the team's group.
    FolderUnderTmp team{0, kOtherGroup, 02770};
    FolderUnderTmp sticky{0, 0, 01777};
    FolderUnderTmp roots{0, 0, 0700};
    writeFile(roots / "secret.idea", kEncrypted);

    // An input of root's group, 0640, renamed by the neighbour to the name they offered.
    writeFile(team / "private.idea", kEncrypted);
    ownAs(team / "private.idea", 0, 0, 0640);
    asNeighbour([&] { return ::rename((team / "private.idea").c_str(), (team / "report.idea").c_str()) == 0; });
    EXPECT_TRUE(decryptedUnderUmask022(team / "report.idea", team / "report.txt"));
    EXPECT_FALSE(neighbourReads(team / "report.txt"));

    // A 0640 file of root's group replaced there: the replacement is the team's.
    writeFile(team / "notes", kSecret);
    ownAs(team / "notes", 0, 0, 0640);
    EXPECT_TRUE(decryptedUnderUmask022(roots / "secret.idea", team / "notes"));
    EXPECT_EQ(statusOf(team / "notes").st_gid, kOtherGroup);
    EXPECT_FALSE(neighbourReads(team / "notes"));

    // A 0644 file whose access list denies the neighbour, replaced in a sticky folder.
    writeFile(sticky / "out", kSecret);
    ownAs(sticky / "out", 0, 0, 0644);
    const std::string denied = test_support::accessList({{0x01, 6, 0xffffffff},
                                                         {0x02, 0, kOtherUser},
                                                         {0x04, 4, 0xffffffff},
                                                         {0x10, 4, 0xffffffff},
                                                         {0x20, 4, 0xffffffff}});
    if (::setxattr((sticky / "out").c_str(), "system.posix_acl_access", denied.data(),
                   denied.size(), 0) != 0) {
        GTEST_SKIP() << "no access lists on " << sticky.path();
    }
    ASSERT_FALSE(neighbourReads(sticky / "out"));
    EXPECT_TRUE(decryptedUnderUmask022(roots / "secret.idea", sticky / "out"));
    EXPECT_FALSE(neighbourReads(sticky / "out"));
}

TEST(HeldJudgement, AnOutputWithAnAccessListGetsOnlyWhatTheInputGrantedAll) {
    REQUIRE_ROOT();
    // Root's output folder has a default access list that lets the neighbour read what is
    // made there, as root chose. The neighbour moved root's 0640 file of root's own group,
    // which they cannot read, into a sticky folder for root to decrypt there: the output's
    // group bits would be its list's mask, which every named entry gets.
    FolderUnderTmp team{0, kOtherGroup, 02770};
    FolderUnderTmp sticky{0, 0, 01777};
    FolderUnderTmp roots{0, 0, 0755};
    const std::string defaults = test_support::accessList({{0x01, 7, 0xffffffff},
                                                           {0x02, 4, kOtherUser},
                                                           {0x04, 4, 0xffffffff},
                                                           {0x10, 4, 0xffffffff},
                                                           {0x20, 0, 0xffffffff}});
    if (::setxattr(roots.path().c_str(), "system.posix_acl_default", defaults.data(),
                   defaults.size(), 0) != 0) {
        GTEST_SKIP() << "no access lists on " << roots.path();
    }
    writeFile(team / "plan.idea", kEncrypted);
    ownAs(team / "plan.idea", 0, 0, 0640);
    ASSERT_FALSE(neighbourReads(team / "plan.idea"));
    asNeighbour([&] { return ::rename((team / "plan.idea").c_str(), (sticky / "note.idea").c_str()) == 0; });
    EXPECT_TRUE(decryptedUnderUmask022(sticky / "note.idea", roots / "note"));
    EXPECT_EQ(statusOf(roots / "note").st_mode & 070, 0u);
    EXPECT_FALSE(neighbourReads(roots / "note"));

    // What root makes there from a file of its own found where no one else may write keeps
    // the list as root set it.
    writeFile(roots / "mine.idea", kEncrypted);
    EXPECT_TRUE(decryptedUnderUmask022(roots / "mine.idea", roots / "mine"));
    EXPECT_TRUE(neighbourReads(roots / "mine"));
}

}  // namespace
