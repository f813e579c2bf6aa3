// A replaced file's access list that cannot be set on the output fails the job: the output
// would otherwise take the name without the list, open to whoever its mask's bits (now
// group bits) admit. The name keeps the old file, list and all, and no temporary file
// stays. The failure is made by failing_fsetxattr.h, whatever error the system gives.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <tuple>

#include "accepting_events.h"
#include "access_lists.h"
#include "failing_fsetxattr.h"
#include "jobs/file_job.h"
#include "scratch.h"
#include "test_key.h"

namespace {

namespace fs = std::filesystem;
using test_support::Bytes;
using test_support::readFile;
using test_support::writeFile;

using test_support::kKey;
const Bytes kPlain = test_support::patternBytes(4000, 61);
const Bytes kOld(10, 0x0d);
constexpr const char* kAccessList = "system.posix_acl_access";

// The owner reads and writes, user 65534 reads, the owning group nothing, the mask read
// and write; in the kernel's form (version 2, then tag, permissions, id, little-endian).
std::string accessListGrantingAnotherUser() {
    constexpr std::uint32_t kNone = 0xffffffff;
    return test_support::accessList({{0x01, 6, kNone},
                                     {0x02, 4, 65534u},
                                     {0x04, 0, kNone},
                                     {0x10, 6, kNone},
                                     {0x20, 0, kNone}});
}

std::optional<std::string> accessListOf(const fs::path& path) {
    return test_support::attribute(path, kAccessList);
}

// Lets access lists through again, whatever the test's end.
struct FailureLifted {
    ~FailureLifted() { test_support::failSettingAccessLists(0); }
};

TEST(RefusedAccessList, FailsTheJobAndLeavesTheFileWithItsList) {
    struct Case {
        const char* what;
        int error;  // what setting the list fails with; 0 for the setup itself
    };
    for (const Case& c : {Case{"the list is set (the setup itself)", 0},
                          Case{"an input/output error", EIO}, Case{"no room", ENOSPC},
                          Case{"not permitted", EPERM}, Case{"not supported", EOPNOTSUPP}}) {
        SCOPED_TRACE(c.what);
        test_support::ScratchFolder folder;
        writeFile(folder / "in", kPlain);
        const fs::path old = folder / "shared.doc";
        writeFile(old, kOld);
        const std::string list = accessListGrantingAnotherUser();
        if (::setxattr(old.c_str(), kAccessList, list.data(), list.size(), 0) != 0) {
            GTEST_SKIP() << "this file system keeps no access lists: " << std::strerror(errno);
        }
        const auto listBefore = accessListOf(old);
        ASSERT_TRUE(listBefore);
        struct stat before {};
        ASSERT_EQ(::stat(old.c_str(), &before), 0);

        const FailureLifted lifted;
        test_support::failSettingAccessLists(c.error);
        test_support::AcceptingEvents events;
        const jobs::JobResult result =
            jobs::encryptFile(jobs::FileJob{(folder / "in").string(), old.string(), kKey}, events);
        test_support::failSettingAccessLists(0);

        struct stat after {};
        ASSERT_EQ(::stat(old.c_str(), &after), 0);
        EXPECT_EQ(accessListOf(old), listBefore);
        EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
        EXPECT_TRUE(folder.temporaryFiles().empty());
        if (c.error == 0) {
            EXPECT_EQ(result.outcome, jobs::Outcome::done);
            EXPECT_EQ(readFile(old),
                      test_support::transformByBlocks(kPlain, idea::encryptionTable(kKey)));
            EXPECT_NE(after.st_ino, before.st_ino);
            continue;
        }
        EXPECT_EQ(result.outcome, jobs::Outcome::failed);
        EXPECT_EQ(result.failure.step, platform::Step::carryOver);
        EXPECT_EQ(result.failure.error, c.error);
        EXPECT_EQ(readFile(old), kOld);
        EXPECT_EQ(after.st_ino, before.st_ino);
    }
}

}  // namespace
