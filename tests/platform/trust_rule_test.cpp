// The walk's trust rule as a table of made-up stat values: no file, no root, no second
// user. The user is uid 1000; the neighbour 2000.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "platform/posix/trust_rule.h"

namespace {

using platform::posix::afterLookupIn;
using platform::posix::judge;
using platform::posix::Trail;
using platform::posix::Verdict;
using platform::posix::WalkPurpose;

constexpr uid_t kUser = 1000;
constexpr uid_t kNeighbour = 2000;
constexpr uid_t kRoot = 0;

// The type and the permission bits take separate parts of st_mode, so OR joins them as stat would
// report them. Fields not set here stay zero, so rows differ only in type, mode, owner and link
// count.
struct stat made(mode_t type, mode_t mode, uid_t owner, nlink_t links = 1) {
    struct stat status {};
    status.st_mode = type | mode;
    status.st_uid = owner;
    status.st_nlink = links;
    return status;
}

// A folder commonly has two links, its name and its own dot entry, so this count is no sign of a
// second name: the user's folder is followed with it below, while the user's file with two links
// is refused for reading.
struct stat folder(mode_t mode, uid_t owner) {
    return made(S_IFDIR, mode, owner, 2);
}

// --- Which folders are shared ------------------------------------------------------------------

struct FolderRow {
    const char* what;
    struct stat folder;
    bool shared;
    // Differs from shared in sticky folders, where only an entry's owner, the folder's owner or
    // root may rename it. So root's 01777 is shared without this, while the neighbour's 01777 has
    // both.
    bool othersMayRename;
};

TEST(TrustRule, AFolderIsSharedWhenOthersMayWriteItOrItIsAnotherOwners) {
    // The leading octal digit matters: 2 is set-group-ID, which does not limit renaming, and 1 is
    // the sticky bit, which does. Hence 02770 and 01770 differ in the last column.
    const FolderRow rows[] = {
        {"the user's 0755", folder(0755, kUser), false, false},
        {"root's 0755", folder(0755, kRoot), false, false},
        {"the user's 0700", folder(0700, kUser), false, false},
        {"group-writable alone (2770)", folder(02770, kUser), true, true},
        {"writable by others alone (0757)", folder(0757, kRoot), true, true},
        {"sticky and writable by anyone (like /tmp)", folder(01777, kRoot), true, false},
        {"sticky, group-writable alone", folder(01770, kUser), true, false},
        {"the neighbour's 0755 (their home)", folder(0755, kNeighbour), true, true},
        {"the neighbour's 0700", folder(0700, kNeighbour), true, true},
        {"the neighbour's, sticky", folder(01777, kNeighbour), true, true},
    };
    for (const FolderRow& row : rows) {
        SCOPED_TRACE(row.what);
        const Trail trail = afterLookupIn(Trail{}, row.folder, kUser);
        EXPECT_EQ(trail.shared, row.shared);
        EXPECT_EQ(trail.othersMayRename, row.othersMayRename);
    }
}

TEST(TrustRule, PastAFolderWhereOthersMayRenameEverythingIsShared) {
    const Trail renamable = afterLookupIn(Trail{}, folder(02770, kUser), kUser);
    // On a fresh trail the user's 0700 sets neither flag. Here both stay set, because whoever may
    // rename in the 02770 folder could have put another folder under this name.
    const Trail after = afterLookupIn(renamable, folder(0700, kUser), kUser);
    EXPECT_TRUE(after.shared);
    EXPECT_TRUE(after.othersMayRename);
    // A sticky folder lets no one else rename the user's folder in it: what only the user
    // may write past it is the user's again.
    const Trail sticky = afterLookupIn(Trail{}, folder(01777, kRoot), kUser);
    const Trail own = afterLookupIn(sticky, folder(0700, kUser), kUser);
    EXPECT_FALSE(own.shared);
    EXPECT_FALSE(own.othersMayRename);
}

// With uid 0 as the user, the neighbour's folder still counts as another owner's, even at 0700,
// though root could enter it anyway.
TEST(TrustRule, RootIsJudgedAsAnyUser) {
    EXPECT_TRUE(afterLookupIn(Trail{}, folder(0700, kNeighbour), kRoot).shared);
    EXPECT_FALSE(afterLookupIn(Trail{}, folder(0755, kRoot), kRoot).shared);
}

// --- What is found there ------------------------------------------------------------------------

struct NodeRow {
    const char* what;
    struct stat node;
    Verdict read;   // when reading (an input, a key file)
    Verdict write;  // when writing (an output)
};

TEST(TrustRule, InAFolderOfTheUsersOwnEverythingIsFollowedOrUsed) {
    // The user's 0755 sets neither flag, so owner and link count make no difference in these rows:
    // links and folders are followed, the rest is used.
    const Trail trail = afterLookupIn(Trail{}, folder(0755, kUser), kUser);
    const NodeRow rows[] = {
        {"the neighbour's link", made(S_IFLNK, 0777, kNeighbour), Verdict::follow, Verdict::follow},
        {"the neighbour's folder", folder(0755, kNeighbour), Verdict::follow, Verdict::follow},
        {"the neighbour's file", made(S_IFREG, 0644, kNeighbour), Verdict::use, Verdict::use},
        {"a file with two names", made(S_IFREG, 0644, kRoot, 2), Verdict::use, Verdict::use},
        {"the neighbour's pipe", made(S_IFIFO, 0666, kNeighbour), Verdict::use, Verdict::use},
    };
    for (const NodeRow& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(judge(trail, row.node, WalkPurpose::read, kUser), row.read);
        EXPECT_EQ(judge(trail, row.node, WalkPurpose::write, kUser), row.write);
    }
}

TEST(TrustRule, PastASharedFolderOnlyWhatTheUserOrRootOwnsIsFollowedOrWritten) {
    // Root's 01777 gives a trail that is shared but not renamable; the other three set both flags.
    // The same rows must hold for all four, so being shared is enough for these verdicts.
    for (const struct stat& shared : {folder(02770, kUser), folder(0757, kRoot),
                                      folder(01777, kRoot), folder(0755, kNeighbour)}) {
        const Trail trail = afterLookupIn(Trail{}, shared, kUser);
        // The mode prints in decimal: a failure under 01777 is traced as "1023 of 0", one under
        // 02770 as "1528 of 1000".
        SCOPED_TRACE(std::to_string(shared.st_mode & 07777) + " of " +
                     std::to_string(shared.st_uid));
        // Even the user's own link: the neighbour may have moved it there.
        const Verdict ownLink = Verdict::refuse;
        // A link count above one means the entry has another name, and someone else may have added
        // this one, so its owner does not tell who put it here: such files and pipes are refused
        // for reading. A pipe is used only for reading, and only when it is the user's with a
        // single name.
        const NodeRow rows[] = {
            {"the neighbour's link", made(S_IFLNK, 0777, kNeighbour), Verdict::refuse,
             Verdict::refuse},
            {"the user's link", made(S_IFLNK, 0777, kUser), ownLink, ownLink},
            {"root's link", made(S_IFLNK, 0777, kRoot), ownLink, ownLink},
            {"a second name of root's link", made(S_IFLNK, 0777, kRoot, 2), Verdict::refuse,
             Verdict::refuse},
            {"the neighbour's folder", folder(0777, kNeighbour), Verdict::readOnly,
             Verdict::readOnly},
            {"the user's folder", folder(0700, kUser), Verdict::follow, Verdict::follow},
            {"the neighbour's file", made(S_IFREG, 0666, kNeighbour), Verdict::use,
             Verdict::readOnly},
            {"the user's file", made(S_IFREG, 0600, kUser), Verdict::use, Verdict::use},
            {"a second name of the user's file", made(S_IFREG, 0600, kUser, 2), Verdict::refuse,
             Verdict::use},
            {"a second name of root's file", made(S_IFREG, 0644, kRoot, 3), Verdict::refuse,
             Verdict::use},
            {"the neighbour's pipe", made(S_IFIFO, 0666, kNeighbour), Verdict::refuse,
             Verdict::refuse},
            {"the user's pipe", made(S_IFIFO, 0600, kUser), Verdict::use, Verdict::refuse},
            {"a second name of the user's pipe", made(S_IFIFO, 0600, kUser, 2), Verdict::refuse,
             Verdict::refuse},
            {"the neighbour's device", made(S_IFCHR, 0666, kNeighbour), Verdict::refuse,
             Verdict::refuse},
        };
        for (const NodeRow& row : rows) {
            SCOPED_TRACE(row.what);
            EXPECT_EQ(judge(trail, row.node, WalkPurpose::read, kUser), row.read);
            EXPECT_EQ(judge(trail, row.node, WalkPurpose::write, kUser), row.write);
        }
    }
}

}  // namespace
