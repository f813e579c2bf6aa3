// A key file the user may not write is left as it is, by the dialogue's key menu (after a
// "yes" to replacing it) and by `genkey -f` alike: its bytes, owner and mode stay, the
// failure is said, and no temporary file stays. Played by an ordinary user (root may
// write anything) in the kit's shared-folder scene: their home, and the sticky folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "child_process.h"
#include "cli/report.h"
#include "scratch.h"
#include "shared_folder_scene.h"
#include "terminal/command_line_texts.h"
#include "terminal/console.h"
#include "terminal/messages.h"

namespace {

namespace fs = std::filesystem;
using test_support::Bytes;
using test_support::kOtherGroup;
using test_support::kOtherUser;
using test_support::kSecondAccount;
using test_support::kSecondGroup;
using test_support::kSecondUser;
using test_support::readFile;
using test_support::writeFile;

const Bytes kOldKey(16, 0x4b);

// How the user asks for a new key in a file that exists: the program's exit status and
// whether it said the key was not saved.
struct Way {
    const char* what;
    int exitStatus;  // when the key could not be saved
    std::function<std::string(const fs::path& folder, const fs::path& keyFile)> run;
};

std::string asOutcome(const test_support::RunResult& result, const std::string& notSaved,
                      const std::string& said) {
    return std::to_string(result.exited ? result.status : -1) +
           (said.find(notSaved) != std::string::npos ? " not saved" : " no failure said");
}

const Way kKeyMenu{"the key menu", 0, [](const fs::path& folder, const fs::path& keyFile) {
                       // Key menu, make and save a key, the name, "yes" to replacing it, quit.
                       test_support::RunOptions options;
                       options.input = "1 2 " + keyFile.string() + " y 4";
                       const auto result = test_support::runProgram(folder, {}, options);
                       const std::string notSaved =
                           terminal::toConsole(terminal::msg::kKeyNotSaved) + keyFile.string();
                       return asOutcome(result, notSaved, result.output);
                   }};

const Way kGenkey{
    "genkey -f", 1, [](const fs::path& folder, const fs::path& keyFile) {
        const auto result = test_support::runProgram(folder, {"genkey", "-f", keyFile.string()});
        return asOutcome(result,
                         "ideacrypt: Cannot save the key to the file: " + keyFile.string() +
                             " (Permission denied)\n",
                         result.errors);
    }};

TEST(UnwritableKeyFile, IsLeftAsItIs) {
    REQUIRE_ROOT();
    struct Case {
        const char* what;
        bool inShared;  // in the shared folder, else in the user's own
        uid_t owner;
        gid_t group;
        unsigned mode;
    };
    const std::vector<Case> cases = {
        {"their own key file, read-only", false, kSecondUser, kSecondGroup, 0400},
        {"root's key file in their folder", false, 0, 0, 0644},
        {"another user's key file, open to all, in the shared folder", true, kOtherUser,
         kOtherGroup, 0666},
    };
    for (const Way& way : {kKeyMenu, kGenkey}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(way.what) + ": " + c.what);
            const test_support::SharedFolderScene scene(kSecondAccount);
            const fs::path keyFile =
                (c.inShared ? scene.sticky.path() : scene.home.path()) / "k.key";
            writeFile(keyFile, kOldKey);
            ASSERT_EQ(::chown(keyFile.c_str(), c.owner, c.group), 0);
            ASSERT_EQ(::chmod(keyFile.c_str(), c.mode), 0);

            const auto outcome =
                scene.asTheUser([&] { return way.run(scene.home.path(), keyFile); });
            EXPECT_EQ(outcome, std::to_string(way.exitStatus) + " not saved");
            EXPECT_EQ(readFile(keyFile), kOldKey);
            struct stat status {};
            ASSERT_EQ(::lstat(keyFile.c_str(), &status), 0);
            EXPECT_EQ(status.st_uid, c.owner);
            EXPECT_EQ(status.st_gid, c.group);
            EXPECT_EQ(status.st_mode & 07777, c.mode);
            EXPECT_TRUE(test_support::temporaryFilesIn(keyFile.parent_path()).empty());
        }
    }
}

}  // namespace
