// The trust rule of the walk (path_walk.h), as a pure function of the stat values it is
// given: the same verdict whether or not the kernel's fs.protected_* settings are on, and
// for the superuser as for anyone.
//
// Why. A folder that users other than its owner may write lets them add entries to it, and
// unless it is sticky also rename and remove the entries that are there; its owner may do
// all of that whatever its mode says. So a folder is *shared* when its group or others may
// write it (with an access list, the group bits are its mask) or when its owner is neither
// the user nor the superuser. What a name in a shared folder holds may have been put there
// by someone else: their folder (made before the user made theirs), their link, a hard
// link of theirs to one of the user's files.
//
// Even the user's own files and links may sit at a name a neighbour chose: in any folder
// they may write they can rename in one of the user's files or links from another folder
// they may write (a group folder), sticky or not. Where they may also rename what is there
// (a shared folder that is not sticky, or one they own), whole folders of the user's may
// be swapped for others: everything after such a folder is judged as shared, whoever owns
// the folders that follow. A folder cannot be moved in that way (moving it needs write
// access to it), so in a sticky folder (/tmp) a folder of the user's is the user's, and
// what only the user may write inside it is theirs again.
//
// The verdicts, past a shared folder (before one, everything is followed or used):
//   - a link is not followed at all, whoever owns it: it may be the neighbour's, a second
//     name they gave to someone's link, or one of the user's own that they moved to the
//     name, and it would lead wherever they chose;
//   - a folder is passed through; it may receive an output only when it is the user's or
//     the superuser's, so that no neighbour holds the folder the output is made in;
//   - a regular file with a second name is refused: it may be a hard link the neighbour made
//     to a file of the user's or the superuser's, which would then be read for them;
//   - a regular file of anyone's may be read (an input, a key file: its bytes are judged by
//     whoever reads them), but only the user's or the superuser's is written through or
//     replaced, as the kernel's protected_regular has it, so that the output is never
//     handed to another user;
//   - a pipe, a socket or a device is read only when it is the user's or the superuser's,
//     and has no second name, and is never written: one of the user's may have been moved
//     to the name, and whoever may open it would read what is written.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

namespace platform::posix {

// What the end of a walk is for: reading (an input, a key file) or writing (an output).
enum class WalkPurpose { read, write };

// What the folders looked up so far allow others to do.
struct Trail {
    bool shared = false;           // others may have put what sits at the name just looked up
    bool othersMayRename = false;  // others may have swapped even the user's own entries, here
                                   // or in a folder on the way
};

// The trail after a name was looked up in `folder`, for `user` (the effective user).
Trail afterLookupIn(Trail trail, const struct stat& folder, uid_t user);

enum class Verdict {
    follow,    // a link to follow, or a folder to go through that may receive an output
    use,       // what the name holds may be used for the purpose
    readOnly,  // may be read or passed through, never written or replaced; as the last
               // folder of an output's name, it receives no output
    refuse,    // neither followed nor used
};

// May the walk use `node`, found under the trail `trail` (already past the folder it was
// found in), for `purpose` as `user`?
Verdict judge(const Trail& trail, const struct stat& node, WalkPurpose purpose, uid_t user);

}  // namespace platform::posix
