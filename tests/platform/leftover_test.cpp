// What a job killed with SIGKILL leaves at an output's name (its private folder and the
// partial file in it) is removed by the next output at that name, and nothing else is: not
// a running job's, not one at another name, not another user's, not where others may rename.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "accepting_events.h"
#include "jobs/file_job.h"
#include "other_user.h"
#include "platform/output_file.h"
#include "scratch.h"
#include "shared_folder_scene.h"
#include "test_key.h"
#include "wait_until.h"

namespace {

namespace fs = std::filesystem;
using test_support::Bytes;
using test_support::FolderUnderTmp;
using test_support::kKey;
using test_support::temporaryFilesIn;

// A job writing `name` in `folder` from a pipe that gave it some data and then nothing: it
// waits, with its pending file begun, until it is killed.
class StuckJob {
  public:
    StuckJob(const fs::path& folder, const std::string& name) {
        const fs::path pipe = folder / (name + ".pipe");
        if (::mkfifo(pipe.c_str(), 0600) != 0) {
            throw std::runtime_error("no pipe");
        }
        child_ = ::fork();
        if (child_ == 0) {
            test_support::AcceptingEvents events;
            jobs::encryptFile(jobs::FileJob{pipe.string(), (folder / name).string(), kKey}, events);
            ::_exit(0);
        }
        writer_ = ::open(pipe.c_str(), O_WRONLY);
        const Bytes data = test_support::patternBytes(3 << 20, 9);
        if (writer_ < 0 ||
            ::write(writer_, data.data(), data.size()) != static_cast<ssize_t>(data.size())) {
            throw std::runtime_error("no data for the job");
        }
        begun_ = test_support::waitUntil([&] {
            for (const auto& pending : temporaryFilesIn(folder)) {
                std::error_code error;
                if (fs::file_size(folder / pending / name, error) > 0 && !error) {
                    return true;
                }
            }
            return false;
        });
    }
    ~StuckJob() { kill(); }
    StuckJob(const StuckJob&) = delete;
    StuckJob& operator=(const StuckJob&) = delete;

    bool begun() const { return begun_; }
    void kill() {
        if (child_ > 0) {
            ::kill(child_, SIGKILL);
            ::waitpid(child_, nullptr, 0);
            child_ = -1;
        }
        if (writer_ >= 0) {
            ::close(writer_);
            writer_ = -1;
        }
    }

  private:
    pid_t child_ = -1;
    int writer_ = -1;
    bool begun_ = false;
};

// An output written at `name`: the leftovers its opening removed.
std::vector<std::string> writeOutput(const fs::path& name) {
    platform::OutputFile output =
        platform::OutputFile::find(name.string(), platform::OutputAccess::likeReplaced);
    EXPECT_TRUE(output.open().ok());
    std::vector<std::string> removed = output.leftoversRemoved();
    const Bytes bytes(8, 1);
    EXPECT_TRUE(output.write(bytes).ok());
    EXPECT_TRUE(output.commit().ok());
    return removed;
}

TEST(Leftover, AKilledJobsLeftoverGoesWithTheNextOutputAtItsNameAlone) {
    FolderUnderTmp folder{::geteuid(), ::getegid(), 0700};
    StuckJob job(folder.path(), "out");
    ASSERT_TRUE(job.begun());
    job.kill();
    const auto left = temporaryFilesIn(folder.path());
    ASSERT_EQ(left.size(), 1u);

    EXPECT_TRUE(writeOutput(folder / "other").empty());
    EXPECT_EQ(temporaryFilesIn(folder.path()), left);

    EXPECT_EQ(writeOutput(folder / "out"), left);
    EXPECT_TRUE(temporaryFilesIn(folder.path()).empty());
    EXPECT_EQ(fs::file_size(folder / "out"), 8u);
}

TEST(Leftover, ARunningJobsPrivateFolderStays) {
    FolderUnderTmp folder{::geteuid(), ::getegid(), 0700};
    StuckJob job(folder.path(), "out");
    ASSERT_TRUE(job.begun());
    const auto running = temporaryFilesIn(folder.path());
    ASSERT_EQ(running.size(), 1u);
    EXPECT_TRUE(writeOutput(folder / "out").empty());
    const auto after = temporaryFilesIn(folder.path());
    EXPECT_EQ(after, running);
}

TEST(Leftover, AnotherUsersOrOneWhereOthersMayRenameStays) {
    REQUIRE_ROOT();
    struct Case {
        const char* what;
        bool inTeamFolder;  // else in root's own
        bool giveAway;      // the leftover is made another user's
    };
    for (const Case& c : {Case{"another user's leftover", false, true},
                          Case{"in a group folder others may rename in", true, false}}) {
        SCOPED_TRACE(c.what);
        const test_support::SharedFolderScene scene;
        const FolderUnderTmp& folder = c.inTeamFolder ? scene.team : scene.roots;
        StuckJob job(folder.path(), "out");
        ASSERT_TRUE(job.begun());
        job.kill();
        const auto left = temporaryFilesIn(folder.path());
        ASSERT_EQ(left.size(), 1u);
        if (c.giveAway) {
            test_support::giveTo(folder / left[0], test_support::kOtherAccount, 0700);
        }
        EXPECT_TRUE(writeOutput(folder / "out").empty());
        EXPECT_EQ(temporaryFilesIn(folder.path()), left);
    }
}

}  // namespace
