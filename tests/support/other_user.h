// Another local user, played by a child process: CI runs as root, and root ignores file
// permissions, so what another user can do (plant a link, swap a file) or what an ordinary
// user may not do is acted out by a child that has dropped to an unprivileged account.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

// The account of nobody, present on every Debian system.
inline constexpr uid_t kOtherUser = 65534;
inline constexpr gid_t kOtherGroup = 65534;

// A second unprivileged account, for scenes with two users besides root (one plants, the
// other runs the program). It needs no entry in the password file.
inline constexpr uid_t kSecondUser = 65533;
inline constexpr gid_t kSecondGroup = 65533;

// A user and group a child runs as, which the test may play when it runs as root.
struct Account {
    uid_t user;
    gid_t group;
};

inline constexpr Account kRootAccount{0, 0};
inline constexpr Account kOtherAccount{kOtherUser, kOtherGroup};
inline constexpr Account kSecondAccount{kSecondUser, kSecondGroup};

// True when this process may play the other user (it runs as root).
bool canPlayOtherUser();

// Runs `action` in a child process as kOtherUser (group kOtherGroup, and also a member of
// `extraGroups`), and returns what it returned; nothing when the child could not drop its
// privileges or did not end normally.
std::optional<std::string> asOtherUser(const std::function<std::string()>& action,
                                       const std::vector<gid_t>& extraGroups = {});

// The same as any unprivileged `user` with primary group `group`.
std::optional<std::string> asUser(uid_t user, gid_t group,
                                  const std::function<std::string()>& action,
                                  const std::vector<gid_t>& extraGroups = {});

// A new folder with the given owner and mode, directly under `parent`; removed with what it
// holds.
class OwnedFolder {
  public:
    OwnedFolder(const char* parent, uid_t owner, gid_t group, mode_t mode);
    ~OwnedFolder();
    OwnedFolder(const OwnedFolder&) = delete;
    OwnedFolder& operator=(const OwnedFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

// Under /tmp, so that every user can reach it (01777 for a folder shared like /tmp itself).
class FolderUnderTmp : public OwnedFolder {
  public:
    FolderUnderTmp(uid_t owner, gid_t group, mode_t mode)
        : OwnedFolder("/tmp", owner, group, mode) {}
};

// Directly under "/", which only root may write: no shared folder is on the way to it.
class FolderUnderRoot : public OwnedFolder {
  public:
    FolderUnderRoot(uid_t owner, gid_t group, mode_t mode) : OwnedFolder("", owner, group, mode) {}
};

}  // namespace test_support

// Skips the test (inside a gtest body) unless this process may play the other user.
#define REQUIRE_ROOT()                                                \
    if (!test_support::canPlayOtherUser()) {                          \
        GTEST_SKIP() << "playing another user needs root (as in CI)"; \
    }
