// "Завершено" means the data is on the disk: before a job (or a key file) reports success,
// the new file is flushed before it takes the name, and its directory after. A power cut
// cannot be staged in a test, so this program puts its own fsync in front of the system's
// (this executable's definition wins over the C library's at link time) and records what
// each call flushed, and when.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "accepting_events.h"
#include "jobs/file_job.h"
#include "keys/key_file.h"
#include "save_key_file.h"
#include "scratch.h"
#include "test_key.h"

namespace {

namespace fs = std::filesystem;

struct Flush {
    dev_t device;
    ino_t inode;
    bool directory;
    bool outputInPlace;  // the watched name held the flushed file, or (for a directory) the
                         // file that ends up there, at the time of the flush
    ino_t outputInode;   // what the watched name held then (0: nothing)
};

std::vector<Flush> flushes;
std::string watchedName;

ino_t inodeAt(const std::string& name) {
    struct stat status {};
    return ::lstat(name.c_str(), &status) == 0 ? status.st_ino : 0;
}

}  // namespace

extern "C" int fsync(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) == 0) {
        const ino_t output = watchedName.empty() ? 0 : inodeAt(watchedName);
        flushes.push_back(Flush{status.st_dev, status.st_ino, S_ISDIR(status.st_mode),
                                output == status.st_ino, output});
    }
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace {

// The flushes recorded while `work` ran on `output`: the file that ends up at the name was
// flushed while the name did not hold it yet, then the directory once it did.
void expectFlushedBeforeAndAfterTheMove(const fs::path& output, const std::function<bool()>& work) {
    flushes.clear();
    watchedName = output.string();
    ASSERT_TRUE(work());
    watchedName.clear();
    struct stat file {};
    struct stat directory {};
    ASSERT_EQ(::stat(output.c_str(), &file), 0);
    ASSERT_EQ(::stat(output.parent_path().c_str(), &directory), 0);

    std::size_t fileFlush = flushes.size();
    std::size_t directoryFlush = flushes.size();
    for (std::size_t i = 0; i < flushes.size(); ++i) {
        const Flush& flush = flushes[i];
        if (!flush.directory && flush.device == file.st_dev && flush.inode == file.st_ino) {
            fileFlush = std::min(fileFlush, i);
        }
        if (flush.directory && flush.device == directory.st_dev &&
            flush.inode == directory.st_ino && flush.outputInode == file.st_ino) {
            directoryFlush = std::min(directoryFlush, i);
        }
    }
    ASSERT_LT(fileFlush, flushes.size()) << "the output itself was never flushed";
    EXPECT_FALSE(flushes[fileFlush].outputInPlace) << "flushed only after it took the name";
    ASSERT_LT(directoryFlush, flushes.size()) << "its directory was not flushed after the move";
    EXPECT_LT(fileFlush, directoryFlush);
}

using test_support::kKey;

TEST(Durability, EveryOutputIsOnTheDiskBeforeTheJobSaysDone) {
    test_support::ScratchFolder folder;
    test_support::writeFile(folder / "in", test_support::patternBytes(100000, 1));
    test_support::writeFile(folder / "old", test_support::Bytes(10, 1));
    for (const char* output : {"new", "old"}) {
        SCOPED_TRACE(output);
        expectFlushedBeforeAndAfterTheMove(folder / output, [&] {
            test_support::AcceptingEvents events;
            return jobs::encryptFile(
                       jobs::FileJob{(folder / "in").string(), (folder / output).string(), kKey},
                       events)
                       .outcome == jobs::Outcome::done;
        });
    }
}

TEST(Durability, AKeyFileIsOnTheDiskBeforeItIsReportedSaved) {
    test_support::ScratchFolder folder;
    test_support::writeFile(folder / "old.key", test_support::Bytes(16, 1));
    for (const char* name : {"new.key", "old.key"}) {
        SCOPED_TRACE(name);
        expectFlushedBeforeAndAfterTheMove(folder / name, [&] {
            return test_support::saveKeyFileAt((folder / name).string(), kKey);
        });
    }
}

}  // namespace
