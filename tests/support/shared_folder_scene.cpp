/*
 * Plays the neighbour and the job's user in a shared-folder scene through asUser, adding the
 * team's group to each child. A user who is root needs no child and acts in the test process.
 */
#include "shared_folder_scene.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace test_support {

std::optional<std::string> asNeighbour(const std::function<std::string()>& action) {
    return asUser(kOtherUser, kOtherGroup, action, {kTeamGroup});
}

bool neighbourDoes(const std::function<bool()>& action) {
    // An empty optional differs from "done", so a child that failed counts as false too.
    return asNeighbour([&] { return std::string(action() ? "done" : "failed"); }) ==
           std::string("done");
}

SharedFolderScene::SharedFolderScene(Account userOfTheJob)
    : user(userOfTheJob), home(userOfTheJob.user, userOfTheJob.group, 0700) {}

std::optional<std::string> SharedFolderScene::asTheUser(
    const std::function<std::string()>& action) const {
    // Run in this process, root's action can also change the test's own variables.
    if (user.user == 0) {
        return action();
    }
    return asUser(user.user, user.group, action, {kTeamGroup});
}

void giveTo(const std::filesystem::path& path, Account owner, mode_t mode) {
    ASSERT_EQ(::lchown(path.c_str(), owner.user, owner.group), 0) << path;
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

}  // namespace test_support
