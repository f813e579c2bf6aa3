// `genkey` replaces only the file it found (with -f), and makes a new key file only where
// nothing has appeared: a file put at the name once the pending key file exists, or the
// instant before the key file would take the name, stays as it is, and the failure is said.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "cli/command_line.h"
#include "cli/report.h"
#include "output_hooks.h"
#include "scratch.h"
#include "terminal/command_line_texts.h"

namespace {

namespace fs = std::filesystem;
using test_support::Bytes;
using test_support::readFile;
using test_support::writeFile;

const Bytes kFoundKey(16, 0x01);
const Bytes kSwappedIn(16, 0x02);

std::function<void()> atHook;
void runAtHook() {
    if (atHook) {
        atHook();
    }
}

// The hooks disarmed whatever the test's end.
struct HooksDisarmed {
    ~HooksDisarmed() {
        platform::testing::setAfterPendingCreated(nullptr);
        platform::testing::setBeforeTakingName(nullptr);
        atHook = nullptr;
    }
};

TEST(GenkeySwap, TheFilePutAtTheNameIsLeftAlone) {
    struct Case {
        const char* what;
        bool existed;  // then -f consents to replacing it
        void (*arm)(void (*)());
    };
    const std::vector<Case> cases = {
        {"-f, swapped once the pending file exists", true,
         &platform::testing::setAfterPendingCreated},
        {"-f, swapped the instant before the name is taken", true,
         &platform::testing::setBeforeTakingName},
        {"a new name, a file appears once the pending file exists", false,
         &platform::testing::setAfterPendingCreated},
        {"a new name, a file appears the instant before the name is taken", false,
         &platform::testing::setBeforeTakingName},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::ScratchFolder folder;
        const fs::path name = folder / "team.key";
        if (c.existed) {
            writeFile(name, kFoundKey);
        }
        const HooksDisarmed disarmed;
        atHook = [&] {
            writeFile(folder / "other", kSwappedIn);
            fs::rename(folder / "other", name);
        };
        c.arm(&runAtHook);
        std::vector<std::string> words{"genkey"};
        if (c.existed) {
            words.emplace_back("-f");
        }
        words.push_back(name.string());
        std::ostringstream out;
        std::ostringstream errors;
        EXPECT_EQ(cli::runCommandLine(words, cli::Language::english, out, errors), cli::kFailed);
        EXPECT_EQ(errors.str(), "ideacrypt: Cannot save the key to the file: " + name.string() +
                                    " (File exists)\n");
        EXPECT_EQ(readFile(name), kSwappedIn);
        EXPECT_TRUE(folder.temporaryFiles().empty());
    }
}

}  // namespace
