/*
 * Forks a child that gives up root for another account, runs a callable there and sends its string
 * back through a pipe. The parent reads to the end of the data, then waits for the child and
 * returns the text if it exited with 0. The action works on a copy of the process, so what it
 * changes in memory is lost to the test; its string and its effects on the file system remain.
 */
#include "other_user.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace test_support {

bool canPlayOtherUser() {
    return ::geteuid() == 0;
}

std::optional<std::string> asOtherUser(const std::function<std::string()>& action,
                                       const std::vector<gid_t>& extraGroups) {
    return asUser(kOtherUser, kOtherGroup, action, extraGroups);
}

std::optional<std::string> asUser(uid_t user, gid_t group,
                                  const std::function<std::string()>& action,
                                  const std::vector<gid_t>& extraGroups) {
    int channel[2];
    if (::pipe(channel) != 0) {
        return std::nullopt;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(channel[0]);
        ::close(channel[1]);
        return std::nullopt;
    }
    if (child == 0) {
        ::close(channel[0]);
        // Groups first: once the user is dropped, they can no longer be changed.
        std::vector<gid_t> groups = extraGroups;
        groups.push_back(group);
        // The user goes last because setgid, like setgroups, needs the root rights that setuid
        // gives up.
        if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(group) != 0 ||
            ::setuid(user) != 0 || ::geteuid() != user) {
            ::_exit(3);
        }
        const std::string answer = action();
        std::size_t sent = 0;
        // A pipe may take fewer bytes than offered, so the rest is sent from where the last write
        // stopped.
        while (sent < answer.size()) {
            const ssize_t wrote = ::write(channel[1], answer.data() + sent, answer.size() - sent);
            if (wrote <= 0) {
                ::_exit(4);
            }
            sent += static_cast<std::size_t>(wrote);
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    // The parent's write end is closed first: while it stayed open, read would never report the
    // end.
    std::string answer;
    char buffer[4096];
    ssize_t got;
    // Read before waiting: a child with an answer larger than the pipe holds would block in write
    // and never exit.
    while ((got = ::read(channel[0], buffer, sizeof buffer)) > 0) {
        answer.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(channel[0]);
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    return answer;
}

OwnedFolder::OwnedFolder(const char* parent, uid_t owner, gid_t group, mode_t mode) {
    std::string pattern = std::string(parent) + "/ideacrypt-users.XXXXXX";
    // mkdtemp fills in the X's within pattern itself. The mode is set after the owner because
    // chown may clear the set-group-ID bit, which a mode such as 02770 asks for.
    if (::mkdtemp(pattern.data()) == nullptr || ::chown(pattern.c_str(), owner, group) != 0 ||
        ::chmod(pattern.c_str(), mode) != 0) {
        throw std::runtime_error("cannot make a folder under " + std::string(parent) + "/");
    }
    path_ = pattern;
}

OwnedFolder::~OwnedFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace test_support
