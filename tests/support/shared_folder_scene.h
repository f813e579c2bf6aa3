// The folders a shared-folder scene is set in, for the tests of what a neighbour - another
// local user, kOtherUser - may do to a user's outputs, key files and inputs where they share
// a folder. The test process is root (CI runs as root, which ignores permissions), so the
// neighbour, and the user when it is not root, are played by children that drop to their
// accounts (other_user.h). Each folder is new, directly under /tmp, and removed with what
// it holds.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "other_user.h"

namespace test_support {

// The group the user and the neighbour share, whose folder is the team folder. It needs no
// entry in the group file: each child is given it as it drops to its account.
inline constexpr gid_t kTeamGroup = 4343;

// `action` run as the neighbour (kOtherUser), a member of the team: what it returned, or
// nothing when the child could not play them.
std::optional<std::string> asNeighbour(const std::function<std::string()>& action);

// True when the neighbour did what `action` tried (it returned true).
bool neighbourDoes(const std::function<bool()>& action);

class SharedFolderScene {
  public:
    // The user runs the job: root, the test process itself, or an ordinary account
    // (kSecondAccount); a member of the team either way.
    explicit SharedFolderScene(Account user = kRootAccount);

    // `action` run as the user: in this process for root, in a child for anyone else.
    std::optional<std::string> asTheUser(const std::function<std::string()>& action) const;

    const Account user;
    // Root's, mode 1777: anyone may write, and only an entry's owner may rename or remove
    // it (as /tmp).
    const FolderUnderTmp sticky{0, 0, 01777};
    // Root's, of the team, mode 2770 (not sticky): every member may rename anything in it.
    const FolderUnderTmp team{0, kTeamGroup, 02770};
    // Root's, mode 0777: anyone may write, rename and remove anything in it.
    const FolderUnderTmp open{0, 0, 0777};
    // Root's, mode 0333: anyone may pass through and write, and no one but root may list.
    const FolderUnderTmp passThrough{0, 0, 0333};
    // The neighbour's own, mode 0755: reached through /tmp, which others may write.
    const FolderUnderTmp theirs{kOtherUser, kOtherGroup, 0755};
    // The user's own, mode 0700.
    const FolderUnderTmp home;
    // Root's own, mode 0700 (besides the user's home, when the user is root too).
    const FolderUnderTmp roots{0, 0, 0700};
};

// Gives `path` (a link itself, not what it leads to) to `owner` with exactly `mode`, as a
// neighbour's or the user's file; the test fails when the system refuses.
void giveTo(const std::filesystem::path& path, Account owner, mode_t mode);

}  // namespace test_support
