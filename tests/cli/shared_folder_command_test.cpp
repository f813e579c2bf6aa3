// The command line where other users share a folder: what one user plants (a pipe, a link
// used as a folder, a link in a group folder, a file left for root to replace) must not
// take another user's output, key file or input. Each scene has an attacker and a victim,
// both played by child processes that drop to unprivileged accounts (or root as victim).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <functional>

#include "child_process.h"
#include "cipher/idea.h"
#include "other_user.h"
#include "scratch.h"
#include "terminal/command_line_texts.h"
#include "terminal/console.h"
#include "test_key.h"

namespace {

namespace fs = std::filesystem;
using test_support::Bytes;
using test_support::FolderUnderTmp;
using test_support::readFile;
using test_support::writeFile;

using test_support::kKey;
const idea::Key kAttackersKey = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6};

// Small enough for a pipe's buffer: a job that wrongly wrote to a pipe cannot block.
const Bytes kPlain = test_support::patternBytes(1000, 11);
const Bytes kEncrypted = test_support::transformByBlocks(kPlain, idea::encryptionTable(kKey));
const Bytes kPrivate(21, 0x70);

constexpr uid_t kVictim = test_support::kOtherUser;
constexpr gid_t kVictimGroup = test_support::kOtherGroup;
constexpr uid_t kAttacker = test_support::kSecondUser;
constexpr gid_t kAttackerGroup = test_support::kSecondGroup;
constexpr gid_t kTeam = 4343;  // the group both belong to

void own(const fs::path& path, uid_t user, gid_t group, mode_t mode) {
    ASSERT_EQ(::lchown(path.c_str(), user, group), 0) << path;
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

// The folders of a scene: `shared` is sticky and anyone may write it (like /tmp), `team` is
// a group folder of the two users' group, `home` the victim's own (root's when root is the
// victim), `attackers` the attacker's own.
struct Scene {
    uid_t victim;
    FolderUnderTmp shared{0, 0, 01777};
    FolderUnderTmp team{0, kTeam, 02770};
    FolderUnderTmp home;
    FolderUnderTmp attackers{kAttacker, kAttackerGroup, 0755};

    explicit Scene(uid_t victimUser)
        : victim(victimUser), home(victimUser, victimUser == 0 ? 0 : kVictimGroup, 0700) {
        const Bytes key(kKey.begin(), kKey.end());
        writeFile(home / "k.key", key);
        writeFile(home / "plain", kPlain);
        writeFile(home / "private", kPrivate);
        for (const char* name : {"k.key", "plain", "private"}) {
            own(home / name, victimUser, victimUser == 0 ? 0 : kVictimGroup, 0600);
        }
        writeFile(attackers / "team.key", Bytes(kAttackersKey.begin(), kAttackersKey.end()));
        own(attackers / "team.key", kAttacker, kAttackerGroup, 0644);
    }
};

// What the attacker does, as the attacker (a member of the team).
void asAttacker(const std::function<bool()>& action) {
    const auto done =
        test_support::asUser(kAttacker, kAttackerGroup,
                          [&] { return std::string(action() ? "done" : "failed"); }, {kTeam});
    ASSERT_EQ(done, std::string("done"));
}

// A named pipe with exactly `mode`, whatever the umask.
bool makePipe(const fs::path& path, mode_t mode) {
    return ::mkfifo(path.c_str(), mode) == 0 && ::chmod(path.c_str(), mode) == 0;
}

void plantLink(const fs::path& target, const fs::path& link) {
    asAttacker([&] { return ::symlink(target.c_str(), link.c_str()) == 0; });
}

// The program run by the victim in their home; its exit status, or -1 when it did not
// exit by itself.
int runAsVictim(const Scene& scene, const std::vector<std::string>& words) {
    auto run = [&] {
        const test_support::RunResult result = test_support::runProgram(scene.home.path(), words);
        return std::to_string(result.exited ? result.status : -1);
    };
    const auto status = scene.victim == 0 ? std::optional<std::string>(run())
                                          : test_support::asUser(kVictim, kVictimGroup, run, {kTeam});
    return status ? std::stoi(*status) : -2;
}

TEST(SharedFolderCommand, WhatAnotherUserPlantsTakesNoOutputKeyOrInput) {
    REQUIRE_ROOT();
    struct Case {
        const char* what;
        uid_t victim;
        // Sets the scene as the attacker; returns the words the victim runs.
        std::function<std::vector<std::string>(Scene&)> plant;
        // What must hold afterwards (the victim's files as they were, nothing received).
        std::function<void(Scene&)> check;
    };
    const std::vector<Case> cases = {
        {"their pipe in the shared folder, read by them, as the output",
         kVictim,
         [](Scene& s) {
             asAttacker([&] { return makePipe(s.shared / "result.txt", 0666); });
             return std::vector<std::string>{"encrypt", "-k", "k.key", "plain",
                                             (s.shared / "result.txt").string()};
         },
         {}},
        {"their pipe in the group folder as the output",
         kVictim,
         [](Scene& s) {
             asAttacker([&] { return makePipe(s.team / "result.txt", 0660); });
             return std::vector<std::string>{"encrypt", "-k", "k.key", "plain",
                                             (s.team / "result.txt").string()};
         },
         {}},
        {"their link to my folder, used as a folder of the output",
         kVictim,
         [](Scene& s) {
             plantLink(s.home.path(), s.shared / "dirlnk");
             return std::vector<std::string>{"encrypt", "-f",
                                             "-k",      "k.key",
                                             "plain",   (s.shared / "dirlnk" / "private").string()};
         },
         {}},
        {"the same, with root as the victim",
         0,
         [](Scene& s) {
             plantLink(s.home.path(), s.shared / "dirlnk");
             return std::vector<std::string>{"encrypt", "-f",
                                             "-k",      "k.key",
                                             "plain",   (s.shared / "dirlnk" / "private").string()};
         },
         {}},
        {"their link in the group folder to my private file",
         kVictim,
         [](Scene& s) {
             plantLink(s.home / "private", s.team / "report.idea");
             return std::vector<std::string>{"encrypt", "-f",    "-k",
                                             "k.key",   "plain", (s.team / "report.idea").string()};
         },
         {}},
        {"their link in the group folder to a new name in my folder", kVictim,
         [](Scene& s) {
             plantLink(s.home / "created", s.team / "report.idea");
             return std::vector<std::string>{"encrypt", "-f",    "-k",
                                             "k.key",   "plain", (s.team / "report.idea").string()};
         },
         [](Scene& s) { EXPECT_FALSE(fs::exists(fs::symlink_status(s.home / "created"))); }},
        {"their file, open to all, in the shared folder, replaced by root", 0,
         [](Scene& s) {
             asAttacker([&] {
                 const int fd = ::open((s.shared / "x").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
                 return fd >= 0 && ::fchmod(fd, 0666) == 0 && ::write(fd, "bait", 4) == 4 &&
                        ::close(fd) == 0;
             });
             return std::vector<std::string>{"encrypt", "-f",    "-k",
                                             "k.key",   "plain", (s.shared / "x").string()};
         },
         [](Scene& s) {
             EXPECT_EQ(readFile(s.shared / "x"), Bytes({'b', 'a', 'i', 't'}));
             struct stat status {};
             ASSERT_EQ(::lstat((s.shared / "x").c_str(), &status), 0);
             EXPECT_EQ(status.st_uid, kAttacker);
         }},
        {"a new key file through their link used as a folder",
         kVictim,
         [](Scene& s) {
             plantLink(s.home.path(), s.shared / "dirlnk");
             return std::vector<std::string>{"genkey", "-f",
                                             (s.shared / "dirlnk" / "private").string()};
         },
         {}},
        {"their link in the shared folder to their own key, as my key file", kVictim,
         [](Scene& s) {
             plantLink(s.attackers / "team.key", s.shared / "team.key");
             return std::vector<std::string>{"encrypt", "-k", (s.shared / "team.key").string(),
                                             "plain", "out"};
         },
         [](Scene& s) { EXPECT_FALSE(fs::exists(s.home / "out")); }},
        {"their pipe in the shared folder, as my key file", kVictim,
         [](Scene& s) {
             asAttacker([&] { return makePipe(s.shared / "team.key", 0666); });
             return std::vector<std::string>{"encrypt", "-k", (s.shared / "team.key").string(),
                                             "plain", "out"};
         },
         [](Scene& s) { EXPECT_FALSE(fs::exists(s.home / "out")); }},
        {"their link in the group folder to a file of theirs, as my input", kVictim,
         [](Scene& s) {
             plantLink(s.attackers / "team.key", s.team / "in");
             return std::vector<std::string>{"encrypt", "-k", "k.key", (s.team / "in").string(),
                                             "out"};
         },
         [](Scene& s) { EXPECT_FALSE(fs::exists(s.home / "out")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene scene(c.victim);
        const std::vector<std::string> words = c.plant(scene);
        // Every pipe the attacker made has a reader lying in wait, opened before the job.
        std::vector<int> readers;
        for (const fs::path& folder : {scene.shared.path(), scene.team.path()}) {
            for (const auto& entry : fs::directory_iterator(folder)) {
                if (fs::is_fifo(entry.symlink_status())) {
                    readers.push_back(::open(entry.path().c_str(), O_RDONLY | O_NONBLOCK));
                    ASSERT_GE(readers.back(), 0);
                }
            }
        }
        EXPECT_EQ(runAsVictim(scene, words), 1);
        for (const int reader : readers) {
            char byte;
            EXPECT_EQ(::read(reader, &byte, 1), 0) << "a pipe received data";
            ::close(reader);
        }
        EXPECT_EQ(readFile(scene.home / "private"), kPrivate);
        EXPECT_EQ(readFile(scene.home / "k.key"), Bytes(kKey.begin(), kKey.end()));
        if (c.check) {
            c.check(scene);
        }
        EXPECT_TRUE(test_support::temporaryFilesIn(scene.shared.path()).empty());
        EXPECT_TRUE(test_support::temporaryFilesIn(scene.team.path()).empty());
        EXPECT_TRUE(test_support::temporaryFilesIn(scene.home.path()).empty());
    }
}

TEST(SharedFolderCommand, NoLinkInASharedFolderIsFollowedWhoeverMadeIt) {
    REQUIRE_ROOT();
    // The neighbour may have moved the user's own link into the sticky folder from a folder
    // they may write, or one of root's to the name in the group folder, where anyone in the
    // group may rename: either would lead where they chose.
    struct Case {
        const char* what;
        std::function<fs::path(Scene&)> plant;  // returns the output name
        fs::path (*notWritten)(Scene&);         // where the link leads
    };
    const std::vector<Case> cases = {
        {"my own link in the sticky folder, used as a folder",
         [](Scene& s) {
             EXPECT_EQ(test_support::asUser(kVictim, kVictimGroup,
                                         [&] {
                                             return std::string(
                                                 ::symlink(s.home.path().c_str(),
                                                           (s.shared / "mine").c_str()) == 0
                                                     ? "made"
                                                     : "failed");
                                         }),
                       std::string("made"));
             return s.shared / "mine" / "result";
         },
         [](Scene& s) { return s.home / "result"; }},
        {"root's link in the group folder",
         [](Scene& s) {
             fs::create_symlink(s.home / "result", s.team / "result");
             return s.team / "result";
         },
         [](Scene& s) { return s.home / "result"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene scene(kVictim);
        const fs::path output = c.plant(scene);
        EXPECT_EQ(runAsVictim(scene, {"encrypt", "-k", "k.key", "plain", output.string()}), 1);
        EXPECT_FALSE(fs::exists(c.notWritten(scene)));
    }
}

TEST(SharedFolderCommand, EvenMyOwnPipeInASharedFolderReceivesNoOutput) {
    REQUIRE_ROOT();
    // The neighbour may have moved one of the user's pipes there (a 0644 one, as umask 022
    // makes it) and wait at its other end: what is written would be theirs to read.
    Scene scene(kVictim);
    const fs::path pipe = scene.shared / "mine";
    ASSERT_EQ(test_support::asUser(
                  kVictim, kVictimGroup,
                  [&] { return std::string(::mkfifo(pipe.c_str(), 0644) == 0 ? "made" : "no"); }),
              std::string("made"));
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(runAsVictim(scene, {"encrypt", "-k", "k.key", "plain", pipe.string()}), 1);
    Bytes received(kEncrypted.size() + 8);
    const ssize_t got = ::read(reader, received.data(), received.size());
    ::close(reader);
    EXPECT_EQ(got, 0) << "the pipe received data";
}

// Names of the program's own descriptors: what the shell connected them to is written,
// a pipe included.
TEST(SharedFolderCommand, DescriptorNamesWriteToTheDescriptors) {
    test_support::ScratchFolder folder;
    writeFile(folder / "k.key", Bytes(kKey.begin(), kKey.end()));
    writeFile(folder / "plain", kPlain);
    const std::string expected(kEncrypted.begin(), kEncrypted.end());
    for (const char* name : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1", "/dev/stderr"}) {
        SCOPED_TRACE(name);
        const test_support::RunResult result =
            test_support::runProgram(folder.path(), {"encrypt", "-k", "k.key", "plain", name});
        EXPECT_TRUE(result.exited);
        EXPECT_EQ(result.status, 0);
        const bool toErrors = std::string_view(name) == "/dev/stderr";
        EXPECT_EQ(toErrors ? result.errors : result.output, expected);
        EXPECT_TRUE(folder.temporaryFiles().empty());
    }
}

TEST(SharedFolderCommand, ABlockDeviceAsTheOutputNeedsForce) {
    REQUIRE_ROOT();
    test_support::ScratchFolder folder;
    writeFile(folder / "k.key", Bytes(kKey.begin(), kKey.end()));
    writeFile(folder / "plain", kPlain);
    // A loop device number no system has set up: nothing can be written to it even if the
    // check failed, and the refusal must come first.
    if (::mknod((folder / "disk").c_str(), S_IFBLK | 0600, makedev(7, 250)) != 0) {
        GTEST_SKIP() << "no device nodes can be made here";
    }
    const test_support::RunResult result =
        test_support::runProgram(folder.path(), {"encrypt", "-k", "k.key", "plain", "disk"});
    EXPECT_EQ(result.status, 1);
    // The child runs in C.UTF-8, whose language is English.
    const std::string refusal = terminal::inLanguage(
        terminal::msg::command_line::kOutputExistsNoForce, terminal::Language::english);
    EXPECT_NE(result.errors.find(refusal), std::string::npos) << result.errors;
}

}  // namespace
