// A new output gets what the kernel gives any new file in its folder - the umask, or the
// folder's default access list where it has one - and is compared with a file made there
// the way `touch` makes one (open with O_CREAT and mode 0666). Key files stay owner-only.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "accepting_events.h"
#include "access_lists.h"
#include "jobs/file_job.h"
#include "keys/key_file.h"
#include "other_user.h"
#include "save_key_file.h"
#include "scratch.h"
#include "test_key.h"

namespace {

namespace fs = std::filesystem;
using test_support::Bytes;
using test_support::writeFile;

using test_support::kKey;
constexpr std::uint32_t kNone = 0xffffffff;
const char* const kAccessList = "system.posix_acl_access";
const char* const kDefaultList = "system.posix_acl_default";

using test_support::accessList;
using test_support::attribute;

// Who may use a file: its mode, and its access list when it has one (as bytes).
struct Access {
    unsigned mode = 0;
    std::optional<std::string> list;
    bool operator==(const Access&) const = default;
};

void PrintTo(const Access& access, std::ostream* out) {
    *out << std::oct << access.mode << std::dec
         << (access.list
                 ? " with an access list of " + std::to_string(access.list->size()) + " bytes"
                 : " without an access list");
}

Access accessOf(const fs::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return {};
    }
    return {static_cast<unsigned>(status.st_mode & 07777), attribute(path, kAccessList)};
}

// A new file made as `touch` makes it.
Access touched(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        return {};
    }
    ::close(fd);
    return accessOf(path);
}

// The process's umask set for a scope.
class Umask {
  public:
    explicit Umask(mode_t mask) : previous_(::umask(mask)) {}
    ~Umask() { ::umask(previous_); }
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

  private:
    mode_t previous_;
};

jobs::Outcome encrypt(const fs::path& input, const fs::path& output) {
    test_support::AcceptingEvents events;
    return jobs::encryptFile(jobs::FileJob{input.string(), output.string(), kKey}, events).outcome;
}

TEST(NewFileAccess, ANewOutputGetsWhatTouchGetsUnderTheFoldersDefaultAccessList) {
    struct Case {
        const char* what;
        mode_t umask;
        std::vector<std::tuple<std::uint16_t, std::uint16_t, std::uint32_t>> defaults;
        unsigned mode;  // what touch gives, and so the output
    };
    const std::vector<Case> cases = {
        // setfacl -m d:u::rwx,d:g::---,d:o::---: owner-only whatever the umask.
        {"owner-only default list, umask 022",
         022,
         {{0x01, 7, kNone}, {0x04, 0, kNone}, {0x20, 0, kNone}},
         0600},
        // A default list naming a user: they may read any new file, whatever the umask.
        {"a default list naming a user, umask 077",
         077,
         {{0x01, 7, kNone},
          {0x02, 4, test_support::kOtherUser},
          {0x04, 0, kNone},
          {0x10, 4, kNone},
          {0x20, 0, kNone}},
         0640},
        {"no default list, umask 027", 027, {}, 0640},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::FolderUnderTmp folder(::geteuid(), ::getegid(), 0711);
        const std::string list = accessList(c.defaults);
        if (!c.defaults.empty() &&
            ::setxattr(folder.path().c_str(), kDefaultList, list.data(), list.size(), 0) != 0) {
            GTEST_SKIP() << "this file system keeps no access lists";
        }
        writeFile(folder / "in", test_support::patternBytes(3000, 5));
        const Umask mask(c.umask);
        const Access touch = touched(folder / "touched");
        ASSERT_EQ(touch.mode, c.mode);
        ASSERT_EQ(touch.list.has_value(), c.defaults.size() > 3);

        ASSERT_EQ(encrypt(folder / "in", folder / "out"), jobs::Outcome::done);
        EXPECT_EQ(accessOf(folder / "out"), touch);
        EXPECT_EQ(test_support::temporaryFilesIn(folder.path()), std::vector<std::string>{});

        // And so the user the list names may read it, as they may read the touched file.
        if (c.defaults.size() > 3 && test_support::canPlayOtherUser()) {
            const auto read = test_support::asOtherUser([&] {
                std::error_code error;
                const bool readable = ::access((folder / "out").c_str(), R_OK) == 0;
                return std::string(readable ? "read" : "refused");
            });
            EXPECT_EQ(read, "read");
        }

        // A key file made there is the user's alone, with no list naming anyone else.
        ASSERT_TRUE(test_support::saveKeyFileAt((folder / "key").string(), kKey));
        EXPECT_EQ(accessOf(folder / "key"), (Access{0600, std::nullopt}));
    }
}

}  // namespace
