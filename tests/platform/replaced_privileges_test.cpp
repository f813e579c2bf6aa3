// What was granted to a file's old content does not pass to the output that replaces it:
// the set-user-id and set-group-id bits (and the sticky bit) and a file capability
// (security.capability) stay behind, while the ordinary permission bits are kept.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ostream>

#include "accepting_events.h"
#include "jobs/file_job.h"
#include "other_user.h"
#include "scratch.h"
#include "test_key.h"

namespace {

namespace fs = std::filesystem;
using test_support::Bytes;
using test_support::readFile;
using test_support::writeFile;

using test_support::kKey;
const Bytes kPlain = test_support::patternBytes(5000, 41);

constexpr const char* kCapability = "security.capability";

// A file capability as the kernel stores it (revision 2, little-endian): effective, and
// CAP_NET_RAW (13) permitted.
std::string netRawCapability() {
    std::string value;
    auto put = [&value](std::uint32_t word) {
        for (int i = 0; i < 4; ++i) {
            value += static_cast<char>((word >> (8 * i)) & 0xff);
        }
    };
    put(0x02000000u | 0x1u);  // revision 2, effective
    put(1u << 13);            // permitted, low word
    put(0);                   // inheritable, low word
    put(0);                   // permitted, high word
    put(0);                   // inheritable, high word
    return value;
}

bool hasCapability(const fs::path& path) {
    char value[64];
    return ::getxattr(path.c_str(), kCapability, value, sizeof value) >= 0;
}

struct Case {
    const char* what;
    uid_t owner;      // of the replaced file
    unsigned mode;    // given to it
    bool capability;  // it also holds a file capability
};

// A case shows as its name (in CTest's list too).
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.what;
}

class ReplacedPrivileges : public ::testing::TestWithParam<Case> {};

TEST_P(ReplacedPrivileges, StayBehind) {
    const Case& c = GetParam();
    if (!test_support::canPlayOtherUser()) {
        GTEST_SKIP() << "giving files to other users and capabilities needs root (as in CI)";
    }
    test_support::ScratchFolder folder;
    writeFile(folder / "in", kPlain);
    const fs::path old = folder / "program";
    writeFile(old, Bytes(12, 0x7f));
    ASSERT_EQ(::chown(old.c_str(), c.owner, c.owner), 0);
    ASSERT_EQ(::chmod(old.c_str(), c.mode), 0);  // after chown, which clears set-id bits
    if (c.capability) {
        const std::string value = netRawCapability();
        if (::setxattr(old.c_str(), kCapability, value.data(), value.size(), 0) != 0) {
            GTEST_SKIP() << "this file system or system refuses file capabilities: "
                         << std::strerror(errno);
        }
        ASSERT_TRUE(hasCapability(old));
    }
    struct stat before {};
    ASSERT_EQ(::stat(old.c_str(), &before), 0);
    ASSERT_EQ(before.st_mode & 07777, c.mode);

    // Named from inside the folder, which only root may write: reached through /tmp, which
    // others may write, another user's file would not be replaced at all.
    const fs::path here = fs::current_path();
    fs::current_path(folder.path());
    test_support::AcceptingEvents events;
    const jobs::JobResult result = jobs::encryptFile(jobs::FileJob{"in", "program", kKey}, events);
    fs::current_path(here);
    ASSERT_EQ(result.outcome, jobs::Outcome::done);
    EXPECT_EQ(readFile(old), test_support::transformByBlocks(kPlain, idea::encryptionTable(kKey)));
    struct stat after {};
    ASSERT_EQ(::stat(old.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, c.mode & 0777);
    EXPECT_EQ(after.st_uid, c.owner);
    EXPECT_FALSE(hasCapability(old));
    EXPECT_TRUE(folder.temporaryFiles().empty());
}

INSTANTIATE_TEST_SUITE_P(OfTheOldContent, ReplacedPrivileges,
                         ::testing::Values(Case{"setUserId_rootsProgram", 0, 04755, false},
                                           Case{"setGroupId_rootsProgram", 0, 02755, false},
                                           Case{"setIdsAndSticky_anotherUsersProgram",
                                                test_support::kOtherUser, 07750, false},
                                           Case{"capability_rootsProgram", 0, 0755, true},
                                           Case{"capabilityAndSetUserId_anotherUsersProgram",
                                                test_support::kOtherUser, 04750, true}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.what);
                         });

}  // namespace
