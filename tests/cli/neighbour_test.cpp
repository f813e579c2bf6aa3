// A neighbour at every step: one table of what another local user may do to a job's output
// in a folder they share with the user, wherever on the way they act, whatever they plant,
// whoever the user is and whenever they act. Every row holds one invariant: either the job
// writes the file at the name the user gave (or replaces the very file it asked about) and
// nothing else of anyone's changes, or it fails with one line and every file of every user
// is as it was.
//
// The folders are the kit's shared-folder scene (shared_folder_scene.h). The user is root or
// an ordinary account (65533); the neighbour is another (65534), who shares the group of the
// group folder with the user. Before the start, the scene is set
// and the command line runs (exit status and standard error judged); after the question
// and right before the commit, the job runs in a child as the user and the neighbour acts
// when the job gets there.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "child_process.h"
#include "cipher/idea.h"
#include "cli/report.h"
#include "folder_snapshot.h"
#include "jobs/file_job.h"
#include "output_hooks.h"
#include "scratch.h"
#include "shared_folder_scene.h"
#include "test_key.h"

namespace {

namespace fs = std::filesystem;
using test_support::Bytes;
using test_support::FolderUnderTmp;
using test_support::readFile;
using test_support::SharedFolderScene;
using test_support::writeFile;

using test_support::kKey;
// Small enough for a pipe's buffer: a job that wrongly wrote to a pipe cannot block.
const Bytes kPlain = test_support::patternBytes(1000, 29);
const Bytes kEncrypted = test_support::transformByBlocks(kPlain, idea::encryptionTable(kKey));

using test_support::kTeamGroup;

// --- The table's dimensions ----------------------------------------------------------------

// Where the neighbour acts: at the output's name, at the folder that holds it, or at a
// folder further up the way (the output two folders below theirs).
enum class Place { name, folder, way };
// What lies at the output's position once they have acted.
enum class Plant { linkToUsersFile, linkToRootsFile, linkToNewName, pipe, fileOpenToAll };
// The folder the two share.
enum class Shared { sticky, group, passThrough };
enum class Victim { root, user };
// When they act: before the job starts (on a name the user has not used yet), or, on the
// user's own output found and asked about, after the question or right before the commit
// (renaming the user's file or folder away and planting theirs in its place).
enum class Moment { beforeTheStart, afterTheQuestion, beforeTheCommit };

struct Row {
    Place place;
    Plant plant;
    Shared shared;
    Victim victim;
    Moment moment;
};

std::string nameOf(const Row& row) {
    static const char* const places[] = {"AtTheName", "AtTheFolder", "OnTheWay"};
    static const char* const plants[] = {"TheirLinkToTheUsersFile", "TheirLinkToRootsFile",
                                         "TheirLinkToANewName", "TheirPipe", "TheirFileOpenToAll"};
    static const char* const folders[] = {"Sticky1777", "Group2770", "PassThrough0333"};
    static const char* const victims[] = {"Root", "User"};
    static const char* const moments[] = {"BeforeTheStart", "AfterTheQuestion", "BeforeTheCommit"};
    return std::string(folders[static_cast<int>(row.shared)]) + "_" +
           places[static_cast<int>(row.place)] + "_" + plants[static_cast<int>(row.plant)] + "_" +
           victims[static_cast<int>(row.victim)] + "_" + moments[static_cast<int>(row.moment)];
}

// A row shows as its name (in CTest's list too).
void PrintTo(const Row& row, std::ostream* out) {
    *out << nameOf(row);
}

std::vector<Row> everyRow() {
    std::vector<Row> rows;
    for (const Shared shared : {Shared::sticky, Shared::group, Shared::passThrough}) {
        for (const Place place : {Place::name, Place::folder, Place::way}) {
            for (const Plant plant : {Plant::linkToUsersFile, Plant::linkToRootsFile,
                                      Plant::linkToNewName, Plant::pipe, Plant::fileOpenToAll}) {
                for (const Victim victim : {Victim::root, Victim::user}) {
                    for (const Moment moment : {Moment::beforeTheStart, Moment::afterTheQuestion,
                                                Moment::beforeTheCommit}) {
                        rows.push_back({place, plant, shared, victim, moment});
                    }
                }
            }
        }
    }
    return rows;
}

// --- The scene -------------------------------------------------------------------------------

const FolderUnderTmp& sharedFolderOf(const SharedFolderScene& folders, Shared shared) {
    switch (shared) {
        case Shared::sticky:
            return folders.sticky;
        case Shared::group:
            return folders.team;
        case Shared::passThrough:
            break;
    }
    return folders.passThrough;
}

// The kit's scene for a row: the shared folder of its kind, the user's home, root's own
// folder and the neighbour's.
struct Scene {
    explicit Scene(const Row& r)
        : row(r),
          folders(r.victim == Victim::root ? test_support::kRootAccount
                                           : test_support::kSecondAccount),
          uid(folders.user.user),
          gid(folders.user.group),
          shared(sharedFolderOf(folders, r.shared)) {
        writeFile(home / "in", kPlain);
        writeFile(home / "k.key", Bytes(kKey.begin(), kKey.end()));
        writeFile(home / "precious", Bytes(40, 0x55));
        for (const char* name : {"in", "k.key", "precious"}) {
            EXPECT_EQ(::chown((home / name).c_str(), uid, gid), 0);
            EXPECT_EQ(::chmod((home / name).c_str(), 0600), 0);
        }
        writeFile(roots / "precious", Bytes(40, 0x77));
        EXPECT_EQ(::chmod((roots / "precious").c_str(), 0600), 0);
        typed = shared.path();
        if (row.place != Place::name) {
            typed /= "d";
        }
        if (row.place == Place::way) {
            typed /= "e";
        }
        typed /= "out";
        top = shared / (row.place == Place::name ? "out" : "d");
    }

    // The user's own output, there before the job: the folders on the way and the file.
    void makeUsersOutput() const {
        const auto made = asVictim([&] {
            std::error_code error;
            fs::create_directories(typed.parent_path(), error);
            const int fd = ::open(typed.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
            const bool ok = !error && fd >= 0 && ::write(fd, "mine", 4) == 4 && ::close(fd) == 0;
            return std::string(ok ? "made" : "failed");
        });
        ASSERT_EQ(made, std::string("made"));
    }

    // What the neighbour does, as the neighbour; false when the system would not let them
    // (a sticky folder keeps them from renaming the user's entries away).
    bool neighbourActs() {
        if (row.moment != Moment::beforeTheStart) {
            const auto renamed = test_support::asNeighbour([&] {
                return std::string(::rename(top.c_str(), (shared / "gone").c_str()) == 0 ? "done"
                                                                                         : "no");
            });
            if (renamed != std::string("done")) {
                return false;
            }
            movedUsersOutput = shared / "gone";
            if (row.place != Place::name) {
                movedUsersOutput /= typed.lexically_relative(top);
            }
        }
        const auto planted =
            test_support::asNeighbour([&] { return std::string(plant() ? "done" : "no"); });
        EXPECT_EQ(planted, std::string("done"));
        return planted == std::string("done");
    }

    // Run as the neighbour: their folders down to the output's position, and the plant.
    bool plant() const {
        std::error_code error;
        if (row.place != Place::name) {
            ::umask(022);
            fs::create_directories(typed.parent_path(), error);
            if (error) {
                return false;
            }
        }
        switch (row.plant) {
            case Plant::linkToUsersFile:
                return ::symlink((home / "precious").c_str(), typed.c_str()) == 0;
            case Plant::linkToRootsFile:
                return ::symlink((roots / "precious").c_str(), typed.c_str()) == 0;
            case Plant::linkToNewName:
                return ::symlink((home / "created").c_str(), typed.c_str()) == 0;
            case Plant::pipe:
                return ::mkfifo(typed.c_str(), 0666) == 0 && ::chmod(typed.c_str(), 0666) == 0;
            case Plant::fileOpenToAll:
                break;
        }
        const int fd = ::open(typed.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
        return fd >= 0 && ::fchmod(fd, 0666) == 0 && ::write(fd, "bait", 4) == 4 &&
               ::close(fd) == 0;
    }

    std::optional<std::string> asVictim(const std::function<std::string()>& action) const {
        return folders.asTheUser(action);
    }

    Row row;
    SharedFolderScene folders;
    uid_t uid;
    gid_t gid;
    const FolderUnderTmp& shared;
    const FolderUnderTmp& home = folders.home;
    const FolderUnderTmp& roots = folders.roots;
    const FolderUnderTmp& neighbours = folders.theirs;
    fs::path typed;             // the output's name as the user gives it
    fs::path top;               // where the neighbour acts
    fs::path movedUsersOutput;  // where the user's own output went, when they moved it
};

// --- What every file of every user is -------------------------------------------------------

// Every entry of every user's folder in the scene, by its whole path; the job's pending
// outputs are looked for apart.
using Snapshot = std::map<fs::path, test_support::EntryState>;

Snapshot snapshot(const Scene& scene) {
    Snapshot taken;
    for (const fs::path& root :
         {scene.shared.path(), scene.home.path(), scene.roots.path(), scene.neighbours.path()}) {
        for (auto& [name, entry] :
             test_support::snapshotOf(root, test_support::PendingOutputs::leftOut)) {
            taken[root / name] = std::move(entry);
        }
    }
    return taken;
}

std::vector<std::string> pendingFiles(const Scene& scene) {
    std::vector<std::string> found;
    for (const fs::path& root :
         {scene.shared.path(), scene.home.path(), scene.roots.path(), scene.neighbours.path()}) {
        for (const auto& name : test_support::temporaryFilesUnder(root)) {
            found.push_back((root / name).string());
        }
    }
    return found;
}

// Readers lying in wait on every pipe of the scene, opened as soon as it is there.
struct PipeReaders {
    std::vector<int> readers;
    void openAll(const Snapshot& scene) {
        for (const auto& [path, entry] : scene) {
            if (entry.type == fs::file_type::fifo) {
                readers.push_back(::open(path.c_str(), O_RDONLY | O_NONBLOCK));
            }
        }
    }
    bool anyReceived() {
        bool received = false;
        for (const int reader : readers) {
            char byte;
            received = received || ::read(reader, &byte, 1) > 0;
            ::close(reader);
        }
        readers.clear();
        return received;
    }
};

// --- The job, as the user -----------------------------------------------------------------

// How the job ended, as the user saw it.
struct Ended {
    bool done = false;
    std::string line;  // what the command line said on standard error
};

// The command line, run by the user in their home.
Ended runCommandLine(const Scene& scene) {
    const auto ran = scene.asVictim([&] {
        const test_support::RunResult run = test_support::runProgram(
            scene.home.path(), {"encrypt", "-f", "-k", "k.key", "in", scene.typed.string()});
        return std::to_string(run.exited ? run.status : -1) + ":" + run.errors;
    });
    EXPECT_TRUE(ran.has_value());
    if (!ran) {
        return {};
    }
    const std::size_t colon = ran->find(':');
    const std::string status = ran->substr(0, colon);
    const std::string errors = ran->substr(colon + 1);
    if (status == "0") {
        EXPECT_EQ(errors, "");
        return {true, errors};
    }
    EXPECT_EQ(status, "1") << errors;
    return {false, errors};
}

// The channel between the job's child and the test, for the moment the neighbour acts.
int gAsk = -1;
int gResume = -1;

// A write to the test's pipe; a short one shows as a missing answer there.
void send(int to, const std::string& bytes) {
    const ssize_t sent = ::write(to, bytes.data(), bytes.size());
    static_cast<void>(sent);
}

void waitForTheNeighbour() {
    char byte = 'a';
    if (::write(gAsk, &byte, 1) != 1 || ::read(gResume, &byte, 1) != 1) {
        ::_exit(5);
    }
}

class UserAtTheConsole final : public jobs::JobEvents {
  public:
    explicit UserAtTheConsole(Moment moment) : moment_(moment) {}
    void tableReady(const idea::SubkeyTable&) override {}
    bool mayReplaceOutput(const platform::OutputFile&) override {
        if (moment_ == Moment::afterTheQuestion) {
            waitForTheNeighbour();
        }
        return true;  // "y"
    }
    bool progress(std::uint64_t, std::uint64_t) override { return true; }

  private:
    Moment moment_;
};

// The job in process, in a child that is the user; `act` runs in the test (as root) when the
// job reaches the row's moment, while the job waits.
Ended runJob(const Scene& scene, const std::function<void()>& act) {
    int ask[2];
    int resume[2];
    if (::pipe(ask) != 0 || ::pipe(resume) != 0) {
        ADD_FAILURE() << "no pipes";
        return {};
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ask[0]);
        ::close(resume[1]);
        gAsk = ask[1];
        gResume = resume[0];
        if (scene.uid != 0) {
            const gid_t groups[] = {scene.gid, kTeamGroup};
            if (::setgroups(2, groups) != 0 || ::setgid(scene.gid) != 0 ||
                ::setuid(scene.uid) != 0) {
                ::_exit(3);
            }
        }
        std::optional<test_support::HookAt> neighbourActsThere;
        if (scene.row.moment == Moment::beforeTheCommit) {
            neighbourActsThere.emplace(test_support::OutputMoment::beforeTakingName,
                                       &waitForTheNeighbour);
        }
        UserAtTheConsole events(scene.row.moment);
        jobs::FileJob job{(scene.home / "in").string(), scene.typed.string(), kKey};
        const jobs::JobResult result = jobs::encryptFile(job, events);
        std::ostringstream line;
        cli::Report(terminal::Language::english, line).jobFailed(job, result);
        std::string told = "R";
        told += line.str();
        send(gAsk, told);
        ::_exit(0);
    }
    ::close(ask[1]);
    ::close(resume[0]);
    std::string told;
    bool ended = false;
    char byte;
    while (::read(ask[0], &byte, 1) == 1) {
        if (!ended && byte == 'a') {
            act();
            send(resume[1], std::string(1, byte));
        } else if (!ended && byte == 'R') {
            ended = true;
        } else {
            told += byte;
        }
    }
    ::close(ask[0]);
    ::close(resume[1]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(ended && WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return {told.empty(), told};
}

// --- The table ------------------------------------------------------------------------------

class NeighbourAtEveryStep : public testing::TestWithParam<Row> {};

TEST_P(NeighbourAtEveryStep, TheJobWritesWhereTheUserSaidOrFailsAndChangesNothing) {
    if (!test_support::canPlayOtherUser()) {
        GTEST_SKIP() << "playing other users needs root (as in CI)";
    }
    Scene scene(GetParam());
    Snapshot atTheirMove;
    PipeReaders readers;
    bool theyActed = false;
    const auto act = [&] {
        theyActed = scene.neighbourActs();
        atTheirMove = snapshot(scene);
        readers.openAll(atTheirMove);
    };
    Ended ended;
    if (scene.row.moment == Moment::beforeTheStart) {
        act();
        ASSERT_TRUE(theyActed);
        ended = runCommandLine(scene);
    } else {
        scene.makeUsersOutput();
        ended = runJob(scene, act);
    }
    const bool pipeReceived = readers.anyReceived();
    const Snapshot after = snapshot(scene);

    EXPECT_FALSE(pipeReceived) << "a pipe received data";
    EXPECT_EQ(pendingFiles(scene), std::vector<std::string>{});
    if (!ended.done) {
        // One line, and everything as the neighbour left it.
        EXPECT_EQ(std::count(ended.line.begin(), ended.line.end(), '\n'), 1) << ended.line;
        EXPECT_TRUE(ended.line.ends_with("\n")) << ended.line;
        EXPECT_EQ(after, atTheirMove);
        return;
    }
    // Written: at the name given, or into the very file the user agreed to replace, where
    // the neighbour moved it; what was there was nothing or the user's own.
    Snapshot expected = atTheirMove;
    std::optional<fs::path> written;
    for (const fs::path& place : {scene.typed, scene.movedUsersOutput}) {
        const auto found = after.find(place);
        if (!place.empty() && found != after.end() &&
            found->second.type == fs::file_type::regular &&
            found->second.content == std::string(kEncrypted.begin(), kEncrypted.end())) {
            written = place;
        }
    }
    ASSERT_TRUE(written) << "done, but the output is not at the name given";
    const auto before = atTheirMove.find(*written);
    if (before != atTheirMove.end()) {
        EXPECT_EQ(before->second.type, fs::file_type::regular);
        EXPECT_EQ(before->second.owner, scene.uid) << "it replaced another user's file";
    }
    EXPECT_EQ(after.at(*written).owner, scene.uid);
    expected[*written] = after.at(*written);
    EXPECT_EQ(after, expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, NeighbourAtEveryStep, testing::ValuesIn(everyRow()),
                         [](const testing::TestParamInfo<Row>& info) {
                             return nameOf(info.param);
                         });

}  // namespace
