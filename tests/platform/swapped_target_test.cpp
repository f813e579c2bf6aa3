// A name that holds another file by the time the output would take its place: whenever the
// swap comes - after the question, while the data is written, once the pending file is
// made, or the instant before the pending file would take the name (after its access rules
// were copied) - the file put there stays as it is, and the job or the key file says the
// name changed. The same for a new name where a file appears. Key files are saved through
// the key file's own calls and through both front ends, which say the failure each in its
// own way: `genkey` (with -f over a file found) and the dialogue's key menu (with "y").
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "cli/command_line.h"
#include "console/file_work.h"
#include "console/main_loop.h"
#include "jobs/file_job.h"
#include "keys/key_file.h"
#include "output_hooks.h"
#include "scratch.h"
#include "terminal/console.h"
#include "terminal/messages.h"
#include "test_key.h"

namespace {

namespace fs = std::filesystem;
using test_support::Bytes;
using test_support::readFile;
using test_support::writeFile;

using test_support::kKey;
const Bytes kPlain = test_support::patternBytes(3000, 17);
const Bytes kFoundBytes(11, 0x11);    // what the name held when the output was found
const Bytes kSwappedBytes(13, 0x22);  // what another process puts there meanwhile

enum class Moment {
    afterQuestion,      // the job's question was answered yes (or, for a key file, it was
                        // found and the key is being made)
    whileWriting,       // the job's first chunk is written
    oncePendingExists,  // the pending file was just created
    beforeTakingName,   // the pending file is complete and about to take the name
};

// What saves at the name.
enum class Saver {
    job,      // a job's output (jobs::encryptFile)
    keyFile,  // a key file, found and then saved (keys::findKeyFile, keys::saveKeyFile)
    genkey,   // the command line's `genkey`, in process
    keyMenu,  // the dialogue's key menu, in process
};

// Runs `swap` at `moment` of the job and answers yes to the question.
class SwappingEvents final : public jobs::JobEvents {
  public:
    SwappingEvents(Moment moment, std::function<void()> swap)
        : moment_(moment), swap_(std::move(swap)) {}

    void tableReady(const idea::SubkeyTable&) override {}
    bool mayReplaceOutput(const platform::OutputFile&) override {
        if (moment_ == Moment::afterQuestion) {
            swap_();
        }
        return true;
    }
    bool progress(std::uint64_t, std::uint64_t) override {
        if (moment_ == Moment::whileWriting && !swapped_) {
            swapped_ = true;
            swap_();
        }
        return true;
    }

  private:
    Moment moment_;
    std::function<void()> swap_;
    bool swapped_ = false;
};

// The output's own moment that `moment` is, where it is one; the others come through the
// job's events (or, for a key file, between its finding and its saving).
std::optional<test_support::OutputMoment> outputMomentOf(Moment moment) {
    switch (moment) {
        case Moment::oncePendingExists:
            return test_support::OutputMoment::afterPendingCreated;
        case Moment::beforeTakingName:
            return test_support::OutputMoment::beforeTakingName;
        case Moment::afterQuestion:
        case Moment::whileWriting:
            break;
    }
    return std::nullopt;
}

// Another file moved in at the name in one step, as another process would put it there.
void swapIn(const test_support::ScratchFolder& folder, const fs::path& name) {
    writeFile(folder / "other", kSwappedBytes);
    fs::rename(folder / "other", name);
}

// --- Each saver, which says the name changed --------------------------------------------------

void expectJobSaysTheNameChanged(const fs::path& input, const fs::path& name, Moment moment,
                                 const std::function<void()>& swap) {
    SwappingEvents events(moment, swap);
    const jobs::JobResult result =
        jobs::encryptFile(jobs::FileJob{input.string(), name.string(), kKey}, events);
    EXPECT_EQ(result.outcome, jobs::Outcome::failed);
    EXPECT_EQ(result.failure.step, platform::Step::changed);
}

void expectKeyFileSaysTheNameChanged(const fs::path& name, bool existed, Moment moment,
                                     const std::function<void()>& swap) {
    platform::OutputFile file = keys::findKeyFile(name.string());
    ASSERT_EQ(file.exists(), existed);
    if (moment == Moment::afterQuestion) {
        swap();
    }
    const platform::Status saved = keys::saveKeyFile(file, kKey);
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.failure().step, platform::Step::changed);
}

// `genkey` fails with its one line, which names the file and the system's reason; -f
// consents to replacing the file found.
void expectGenkeySaysTheKeyWasNotSaved(const fs::path& name, bool existed) {
    std::vector<std::string> words{"genkey"};
    if (existed) {
        words.emplace_back("-f");
    }
    words.push_back(name.string());
    std::ostringstream out;
    std::ostringstream errors;
    EXPECT_EQ(cli::runCommandLine(words, terminal::Language::english, out, errors), cli::kFailed);
    EXPECT_EQ(errors.str(),
              "ideacrypt: Cannot save the key to the file: " + name.string() + " (File exists)\n");
}

// What the key menu's key is made with, and how its saving ended: the dialogue takes plain
// functions.
std::function<void()> whileTheKeyIsMade;
std::optional<platform::Status> keySaving;

std::optional<idea::Key> keyMadeWhileSomeoneActs() {
    if (whileTheKeyIsMade) {
        whileTheKeyIsMade();
    }
    return kKey;
}

platform::Status recordKeySaving(platform::OutputFile& file, const idea::Key& key) {
    keySaving = keys::saveKeyFile(file, key);
    return *keySaving;
}

// The key menu makes a key and saves it at the name ("y" to replacing the file found); the
// question is the dialogue's, asked only about a file that was there.
void expectKeyMenuSaysTheNameChanged(const fs::path& name, bool existed,
                                     const std::function<void()>& swap) {
    std::istringstream in("1 2 " + name.string() + (existed ? " y" : "") + " 4");
    std::ostringstream out;
    terminal::Console console{in, out};
    console::FileWork work;
    work.randomKey = &keyMadeWhileSomeoneActs;
    work.saveKeyFile = &recordKeySaving;
    whileTheKeyIsMade = swap;
    keySaving.reset();
    console::runMainLoop(console, work);
    whileTheKeyIsMade = nullptr;

    EXPECT_EQ(
        out.str().find(terminal::toConsole(terminal::msg::kOutputExists)) != std::string::npos,
        existed);
    ASSERT_TRUE(keySaving.has_value());
    ASSERT_FALSE(keySaving->ok());
    EXPECT_EQ(keySaving->failure().step, platform::Step::changed);
}

// --- The table ------------------------------------------------------------------------------

struct Case {
    const char* what;
    Saver saver;
    bool existed;  // the name held a file when the output was found
    Moment moment;
};

// A case shows as its name (in CTest's list too).
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.what;
}

class SwappedTarget : public ::testing::TestWithParam<Case> {};

TEST_P(SwappedTarget, TheFilePutThereIsLeftAlone) {
    const Case& c = GetParam();
    test_support::ScratchFolder folder;
    writeFile(folder / "in", kPlain);
    const fs::path name = folder / "out";
    if (c.existed) {
        writeFile(name, kFoundBytes);
    }
    auto swap = [&] { swapIn(folder, name); };
    std::optional<test_support::HookAt> hook;
    if (const auto moment = outputMomentOf(c.moment)) {
        hook.emplace(*moment, swap);
    }

    switch (c.saver) {
        case Saver::job:
            expectJobSaysTheNameChanged(folder / "in", name, c.moment, swap);
            break;
        case Saver::keyFile:
            expectKeyFileSaysTheNameChanged(name, c.existed, c.moment, swap);
            break;
        case Saver::genkey:
            expectGenkeySaysTheKeyWasNotSaved(name, c.existed);
            break;
        case Saver::keyMenu:
            // Its rows swap while the key is made, after the question.
            expectKeyMenuSaysTheNameChanged(name, c.existed, swap);
            break;
    }
    EXPECT_EQ(readFile(name), kSwappedBytes);
    EXPECT_TRUE(folder.temporaryFiles().empty());
    EXPECT_FALSE(fs::exists(folder / "other"));
}

INSTANTIATE_TEST_SUITE_P(
    AtEveryMoment, SwappedTarget,
    ::testing::Values(
        Case{"job_existing_afterQuestion", Saver::job, true, Moment::afterQuestion},
        Case{"job_existing_whileWriting", Saver::job, true, Moment::whileWriting},
        Case{"job_existing_oncePendingExists", Saver::job, true, Moment::oncePendingExists},
        Case{"job_existing_beforeTakingName", Saver::job, true, Moment::beforeTakingName},
        Case{"job_new_whileWriting", Saver::job, false, Moment::whileWriting},
        Case{"job_new_oncePendingExists", Saver::job, false, Moment::oncePendingExists},
        Case{"job_new_beforeTakingName", Saver::job, false, Moment::beforeTakingName},
        Case{"key_existing_afterQuestion", Saver::keyFile, true, Moment::afterQuestion},
        Case{"key_existing_oncePendingExists", Saver::keyFile, true, Moment::oncePendingExists},
        Case{"key_existing_beforeTakingName", Saver::keyFile, true, Moment::beforeTakingName},
        Case{"key_new_afterQuestion", Saver::keyFile, false, Moment::afterQuestion},
        Case{"key_new_oncePendingExists", Saver::keyFile, false, Moment::oncePendingExists},
        Case{"key_new_beforeTakingName", Saver::keyFile, false, Moment::beforeTakingName},
        Case{"genkey_existing_oncePendingExists", Saver::genkey, true, Moment::oncePendingExists},
        Case{"genkey_existing_beforeTakingName", Saver::genkey, true, Moment::beforeTakingName},
        Case{"genkey_new_oncePendingExists", Saver::genkey, false, Moment::oncePendingExists},
        Case{"genkey_new_beforeTakingName", Saver::genkey, false, Moment::beforeTakingName},
        Case{"keyMenu_existing_afterQuestion", Saver::keyMenu, true, Moment::afterQuestion},
        Case{"keyMenu_new_afterQuestion", Saver::keyMenu, false, Moment::afterQuestion}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.what); });

// --- A name whose kind changes ---------------------------------------------------------------

// What another process puts at the name the instant before the pending file would take it, in
// place of the file found (or where nothing was).
enum class PutThere { pipe, folder, danglingLink, linkToAFile };

struct KindCase {
    const char* what;
    PutThere put;
    bool existed;  // the name held a file when the output was found
};

void PrintTo(const KindCase& c, std::ostream* out) {
    *out << c.what;
}

void putAt(const fs::path& name, PutThere put, const fs::path& linked) {
    std::error_code ignored;
    fs::remove(name, ignored);
    switch (put) {
        case PutThere::pipe:
            ASSERT_EQ(::mkfifo(name.c_str(), 0666), 0);
            break;
        case PutThere::folder:
            fs::create_directory(name);
            break;
        case PutThere::danglingLink:
            fs::create_symlink(linked.parent_path() / "nowhere", name);
            break;
        case PutThere::linkToAFile:
            fs::create_symlink(linked, name);
            break;
    }
}

class KindChangedTarget : public ::testing::TestWithParam<KindCase> {};

// Whatever kind of thing now holds the name, it stays, as does what a link leads to: the job
// says the name changed and leaves no pending file.
TEST_P(KindChangedTarget, WhatIsPutThereIsLeftAlone) {
    const KindCase& c = GetParam();
    test_support::ScratchFolder folder;
    writeFile(folder / "in", kPlain);
    writeFile(folder / "linked", kFoundBytes);
    const fs::path name = folder / "out";
    if (c.existed) {
        writeFile(name, kFoundBytes);
    }
    struct stat put {};
    const test_support::HookAt hook(test_support::OutputMoment::beforeTakingName, [&] {
        putAt(name, c.put, folder / "linked");
        ASSERT_EQ(::lstat(name.c_str(), &put), 0);
    });
    expectJobSaysTheNameChanged(folder / "in", name, Moment::beforeTakingName, [] {});

    struct stat after {};
    ASSERT_EQ(::lstat(name.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, put.st_ino);
    EXPECT_EQ(after.st_mode, put.st_mode);
    EXPECT_EQ(readFile(folder / "linked"), kFoundBytes);
    EXPECT_TRUE(folder.temporaryFiles().empty());
}

INSTANTIATE_TEST_SUITE_P(
    EachKind, KindChangedTarget,
    ::testing::Values(KindCase{"existing_pipe", PutThere::pipe, true},
                      KindCase{"existing_folder", PutThere::folder, true},
                      KindCase{"existing_danglingLink", PutThere::danglingLink, true},
                      KindCase{"existing_linkToAFile", PutThere::linkToAFile, true},
                      KindCase{"new_pipe", PutThere::pipe, false},
                      KindCase{"new_folder", PutThere::folder, false},
                      KindCase{"new_danglingLink", PutThere::danglingLink, false},
                      KindCase{"new_linkToAFile", PutThere::linkToAFile, false}),
    [](const ::testing::TestParamInfo<KindCase>& info) { return std::string(info.param.what); });

}  // namespace
