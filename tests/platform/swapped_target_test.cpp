// A name that holds another file by the time the output would take its place: whenever the
// swap comes - after the question, while the data is written, once the pending file is
// made, or the instant before the pending file would take the name (after its access rules
// were copied) - the file put there stays as it is, and the job or the key file says the
// name changed. The same for a new name where a file appears.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>

#include "jobs/file_job.h"
#include "keys/key_file.h"
#include "output_hooks.h"
#include "scratch.h"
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

struct Case {
    const char* what;
    bool keyFile;  // a key file saved, else a job's output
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

    if (c.keyFile) {
        platform::OutputFile file = keys::findKeyFile(name.string());
        ASSERT_EQ(file.exists(), c.existed);
        if (c.moment == Moment::afterQuestion) {
            swap();
        }
        const platform::Status saved = keys::saveKeyFile(file, kKey);
        ASSERT_FALSE(saved.ok());
        EXPECT_EQ(saved.failure().step, platform::Step::changed);
    } else {
        SwappingEvents events(c.moment, swap);
        const jobs::JobResult result =
            jobs::encryptFile(jobs::FileJob{(folder / "in").string(), name.string(), kKey}, events);
        EXPECT_EQ(result.outcome, jobs::Outcome::failed);
        EXPECT_EQ(result.failure.step, platform::Step::changed);
    }
    EXPECT_EQ(readFile(name), kSwappedBytes);
    EXPECT_TRUE(folder.temporaryFiles().empty());
    EXPECT_FALSE(fs::exists(folder / "other"));
}

INSTANTIATE_TEST_SUITE_P(
    AtEveryMoment, SwappedTarget,
    ::testing::Values(Case{"job_existing_afterQuestion", false, true, Moment::afterQuestion},
                      Case{"job_existing_whileWriting", false, true, Moment::whileWriting},
                      Case{"job_existing_oncePendingExists", false, true,
                           Moment::oncePendingExists},
                      Case{"job_existing_beforeTakingName", false, true, Moment::beforeTakingName},
                      Case{"job_new_whileWriting", false, false, Moment::whileWriting},
                      Case{"job_new_oncePendingExists", false, false, Moment::oncePendingExists},
                      Case{"job_new_beforeTakingName", false, false, Moment::beforeTakingName},
                      Case{"key_existing_afterQuestion", true, true, Moment::afterQuestion},
                      Case{"key_existing_oncePendingExists", true, true, Moment::oncePendingExists},
                      Case{"key_existing_beforeTakingName", true, true, Moment::beforeTakingName},
                      Case{"key_new_afterQuestion", true, false, Moment::afterQuestion},
                      Case{"key_new_oncePendingExists", true, false, Moment::oncePendingExists},
                      Case{"key_new_beforeTakingName", true, false, Moment::beforeTakingName}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.what); });

}  // namespace
