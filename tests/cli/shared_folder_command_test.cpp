// The command line where other users share a folder: what the neighbour plants (a pipe, a
// link used as a folder, a link in a group folder, a file left for root to replace), or may
// have moved there of the user's own, must not take the user's output, key file or input.
// The folders are the kit's shared-folder scene (shared_folder_scene.h); the neighbour and
// the user are played by child processes that drop to unprivileged accounts (or the user is
// root).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <functional>

#include "child_process.h"
#include "cipher/idea.h"
#include "folder_snapshot.h"
#include "scratch.h"
#include "shared_folder_scene.h"
#include "terminal/command_line_texts.h"
#include "terminal/console.h"
#include "test_key.h"

namespace {

namespace fs = std::filesystem;
using test_support::Account;
using test_support::Bytes;
using test_support::kRootAccount;
using test_support::kSecondAccount;
using test_support::neighbourDoes;
using test_support::readFile;
using test_support::SharedFolderScene;
using test_support::writeFile;

using test_support::kKey;
const idea::Key kNeighboursKey = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6};

// Small enough for a pipe's buffer: a job that wrongly wrote to a pipe cannot block.
const Bytes kPlain = test_support::patternBytes(1000, 11);
const Bytes kEncrypted = test_support::transformByBlocks(kPlain, idea::encryptionTable(kKey));
const Bytes kPrivate(21, 0x70);

// The kit's scene, with the user's key file, input and a private file in their home, and
// the neighbour's own key in theirs.
struct Scene : SharedFolderScene {
    explicit Scene(Account user) : SharedFolderScene(user) {
        writeFile(home / "k.key", Bytes(kKey.begin(), kKey.end()));
        writeFile(home / "plain", kPlain);
        writeFile(home / "private", kPrivate);
        for (const char* name : {"k.key", "plain", "private"}) {
            test_support::giveTo(home / name, user, 0600);
        }
        writeFile(theirs / "team.key", Bytes(kNeighboursKey.begin(), kNeighboursKey.end()));
        test_support::giveTo(theirs / "team.key", test_support::kOtherAccount, 0644);
    }
};

// What the neighbour does, as the neighbour (a member of the team).
void asNeighbour(const std::function<bool()>& action) {
    ASSERT_TRUE(neighbourDoes(action));
}

// What the user does, as the user.
void asTheUser(const Scene& scene, const std::function<bool()>& action) {
    ASSERT_EQ(scene.asTheUser([&] { return std::string(action() ? "done" : "failed"); }),
              std::string("done"));
}

// A named pipe with exactly `mode`, whatever the umask.
bool makePipe(const fs::path& path, mode_t mode) {
    return ::mkfifo(path.c_str(), mode) == 0 && ::chmod(path.c_str(), mode) == 0;
}

void plantLink(const fs::path& target, const fs::path& link) {
    asNeighbour([&] { return ::symlink(target.c_str(), link.c_str()) == 0; });
}

// The program run by the user in their home: its exit status (-1 when it did not exit by
// itself, -2 when the user could not be played) and its standard error.
std::pair<int, std::string> runAsTheUser(const Scene& scene,
                                         const std::vector<std::string>& words) {
    const auto ran = scene.asTheUser([&] {
        const test_support::RunResult result = test_support::runProgram(scene.home.path(), words);
        return std::to_string(result.exited ? result.status : -1) + ":" + result.errors;
    });
    if (!ran) {
        return {-2, ""};
    }
    const std::size_t colon = ran->find(':');
    return {std::stoi(ran->substr(0, colon)), ran->substr(colon + 1)};
}

const std::string kNotAnOutputThere =
    "ideacrypt: Cannot write the output file (a link or pipe in a shared folder): ";

TEST(SharedFolderCommand, WhatAnotherUserPlantsTakesNoOutputKeyOrInput) {
    REQUIRE_ROOT();
    struct Case {
        const char* what;
        Account user;
        // Sets the scene as the neighbour (or as the user, for what the neighbour may have
        // moved there of theirs); returns the words the user runs.
        std::function<std::vector<std::string>(Scene&)> plant;
        // What must hold afterwards besides the user's files as they were and nothing
        // received.
        std::function<void(Scene&)> check{};
        // All of standard error, where the row judges it (in C.UTF-8, English).
        std::function<std::string(Scene&)> errors{};
    };
    const std::vector<Case> cases = {
        {"their pipe in the shared folder, read by them, as the output", kSecondAccount,
         [](Scene& s) {
             asNeighbour([&] { return makePipe(s.sticky / "result.txt", 0666); });
             return std::vector<std::string>{"encrypt", "-k", "k.key", "plain",
                                             (s.sticky / "result.txt").string()};
         }},
        {"their pipe in the group folder as the output", kSecondAccount,
         [](Scene& s) {
             asNeighbour([&] { return makePipe(s.team / "result.txt", 0660); });
             return std::vector<std::string>{"encrypt", "-k", "k.key", "plain",
                                             (s.team / "result.txt").string()};
         }},
        // The neighbour may have moved one of the user's pipes there (a 0644 one, as umask
        // 022 makes it) and wait at its other end: what is written would be theirs to read.
        {"even my own pipe in the shared folder, as the output", kSecondAccount,
         [](Scene& s) {
             asTheUser(s, [&] { return makePipe(s.sticky / "mine", 0644); });
             return std::vector<std::string>{"encrypt", "-k", "k.key", "plain",
                                             (s.sticky / "mine").string()};
         }},
        {"their link to my folder, used as a folder of the output", kSecondAccount,
         [](Scene& s) {
             plantLink(s.home.path(), s.sticky / "dirlnk");
             return std::vector<std::string>{"encrypt", "-f",
                                             "-k",      "k.key",
                                             "plain",   (s.sticky / "dirlnk" / "private").string()};
         }},
        {"the same, with root as the user", kRootAccount,
         [](Scene& s) {
             plantLink(s.home.path(), s.sticky / "dirlnk");
             return std::vector<std::string>{"encrypt", "-f",
                                             "-k",      "k.key",
                                             "plain",   (s.sticky / "dirlnk" / "private").string()};
         }},
        // The neighbour may have moved the user's own link into the sticky folder from a
        // folder they may write: it would lead where they chose.
        {"my own link in the sticky folder, used as a folder", kSecondAccount,
         [](Scene& s) {
             asTheUser(s, [&] {
                 return ::symlink(s.home.path().c_str(), (s.sticky / "mine").c_str()) == 0;
             });
             return std::vector<std::string>{"encrypt", "-k", "k.key", "plain",
                                             (s.sticky / "mine" / "result").string()};
         },
         [](Scene& s) { EXPECT_FALSE(fs::exists(s.home / "result")); }},
        {"their link in the group folder to my private file", kSecondAccount,
         [](Scene& s) {
             plantLink(s.home / "private", s.team / "report.idea");
             return std::vector<std::string>{"encrypt", "-f",    "-k",
                                             "k.key",   "plain", (s.team / "report.idea").string()};
         }},
        {"their link in the group folder to a new name in my folder", kSecondAccount,
         [](Scene& s) {
             plantLink(s.home / "created", s.team / "report.idea");
             return std::vector<std::string>{"encrypt", "-f",    "-k",
                                             "k.key",   "plain", (s.team / "report.idea").string()};
         },
         [](Scene& s) { EXPECT_FALSE(fs::exists(fs::symlink_status(s.home / "created"))); }},
        // Anyone in the group may have renamed one of root's links to the name there.
        {"root's link in the group folder", kSecondAccount,
         [](Scene& s) {
             fs::create_symlink(s.home / "result", s.team / "result");
             return std::vector<std::string>{"encrypt", "-k", "k.key", "plain",
                                             (s.team / "result").string()};
         },
         [](Scene& s) { EXPECT_FALSE(fs::exists(s.home / "result")); }},
        {"their file, open to all, in the shared folder, replaced by root", kRootAccount,
         [](Scene& s) {
             asNeighbour([&] {
                 const int fd = ::open((s.sticky / "x").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
                 return fd >= 0 && ::fchmod(fd, 0666) == 0 && ::write(fd, "bait", 4) == 4 &&
                        ::close(fd) == 0;
             });
             return std::vector<std::string>{"encrypt", "-f",    "-k",
                                             "k.key",   "plain", (s.sticky / "x").string()};
         },
         [](Scene& s) {
             EXPECT_EQ(readFile(s.sticky / "x"), Bytes({'b', 'a', 'i', 't'}));
             struct stat status {};
             ASSERT_EQ(::lstat((s.sticky / "x").c_str(), &status), 0);
             EXPECT_EQ(status.st_uid, test_support::kOtherUser);
         }},
        {"a new key file through their link used as a folder", kSecondAccount,
         [](Scene& s) {
             plantLink(s.home.path(), s.sticky / "dirlnk");
             return std::vector<std::string>{"genkey", "-f",
                                             (s.sticky / "dirlnk" / "private").string()};
         }},
        {"their link in the shared folder to their own key, as my key file", kSecondAccount,
         [](Scene& s) {
             plantLink(s.theirs / "team.key", s.sticky / "team.key");
             return std::vector<std::string>{"encrypt", "-k", (s.sticky / "team.key").string(),
                                             "plain", "out"};
         },
         [](Scene& s) { EXPECT_FALSE(fs::exists(s.home / "out")); }},
        {"their pipe in the shared folder, as my key file", kSecondAccount,
         [](Scene& s) {
             asNeighbour([&] { return makePipe(s.sticky / "team.key", 0666); });
             return std::vector<std::string>{"encrypt", "-k", (s.sticky / "team.key").string(),
                                             "plain", "out"};
         },
         [](Scene& s) { EXPECT_FALSE(fs::exists(s.home / "out")); }},
        {"their link in the group folder to a file of theirs, as my input", kSecondAccount,
         [](Scene& s) {
             plantLink(s.theirs / "team.key", s.team / "in");
             return std::vector<std::string>{"encrypt", "-k", "k.key", (s.team / "in").string(),
                                             "out"};
         },
         [](Scene& s) { EXPECT_FALSE(fs::exists(s.home / "out")); }},
        // Whether a name reaches the input is decided by the walk that opens it, under the
        // shared-folder rule, not by a look at where every link leads: neither their link to
        // my input nor my own is followed, and each says so, not that the output is the
        // input.
        {"their link to my input in the shared folder, as the output",
         kSecondAccount,
         [](Scene& s) {
             plantLink(s.home / "plain", s.sticky / "theirs");
             return std::vector<std::string>{"encrypt", "-k", "k.key", "plain",
                                             (s.sticky / "theirs").string()};
         },
         {},
         [](Scene& s) {
             return kNotAnOutputThere + (s.sticky / "theirs").string() + " (Permission denied)\n";
         }},
        {"their link to my input in the shared folder, as the input with my input as the output",
         kSecondAccount,
         [](Scene& s) {
             plantLink(s.home / "plain", s.sticky / "theirs");
             return std::vector<std::string>{"encrypt", "-k", "k.key",
                                             (s.sticky / "theirs").string(), "plain"};
         },
         {},
         [](Scene& s) {
             return "ideacrypt: Cannot open the input file: " + (s.sticky / "theirs").string() +
                    " (Permission denied)\n";
         }},
        {"my own link to my input in the shared folder, as the output",
         kSecondAccount,
         [](Scene& s) {
             asTheUser(s, [&] {
                 return ::symlink((s.home / "plain").c_str(), (s.sticky / "mine").c_str()) == 0;
             });
             return std::vector<std::string>{"encrypt", "-k", "k.key", "plain",
                                             (s.sticky / "mine").string()};
         },
         {},
         [](Scene& s) {
             return kNotAnOutputThere + (s.sticky / "mine").string() + " (Permission denied)\n";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene scene(c.user);
        const std::vector<std::string> words = c.plant(scene);
        // Every pipe in the shared folders has a reader lying in wait, opened before the job.
        std::vector<int> readers;
        for (const fs::path& folder : {scene.sticky.path(), scene.team.path()}) {
            for (const auto& [name, entry] : test_support::snapshotOf(folder)) {
                if (entry.type == fs::file_type::fifo) {
                    readers.push_back(::open((folder / name).c_str(), O_RDONLY | O_NONBLOCK));
                    ASSERT_GE(readers.back(), 0);
                }
            }
        }
        const auto [status, errors] = runAsTheUser(scene, words);
        EXPECT_EQ(status, 1);
        if (c.errors) {
            EXPECT_EQ(errors, c.errors(scene));
        }
        for (const int reader : readers) {
            char byte;
            EXPECT_EQ(::read(reader, &byte, 1), 0) << "a pipe received data";
            ::close(reader);
        }
        EXPECT_EQ(readFile(scene.home / "private"), kPrivate);
        EXPECT_EQ(readFile(scene.home / "k.key"), Bytes(kKey.begin(), kKey.end()));
        EXPECT_EQ(readFile(scene.home / "plain"), kPlain);
        if (c.check) {
            c.check(scene);
        }
        EXPECT_TRUE(test_support::temporaryFilesIn(scene.sticky.path()).empty());
        EXPECT_TRUE(test_support::temporaryFilesIn(scene.team.path()).empty());
        EXPECT_TRUE(test_support::temporaryFilesIn(scene.home.path()).empty());
    }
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
