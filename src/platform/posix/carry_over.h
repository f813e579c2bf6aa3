// What a replacement takes over from the file it replaces, and what a new file gets.
#pragma once

#include "platform/output_steps.h"

namespace platform::posix {

// Gives the pending file open as `to` its access rules: owner-only, or (`likeReplaced`)
// those of the file the place found - its owner where the system allows (else at least
// its group), its permission bits, access control list and extended attributes - or, for
// a new file, what the kernel gave it when it was made (left as it is). Set-id bits and
// file capabilities are not carried over: they were granted to the old content. When the
// group cannot be kept, nothing of the group class (group bits, the access list's group
// entries and named entries) grants anything: it was meant for that group. In a folder
// others may write, a replacement's access is never wider than a new file's there.
// `changed` when the name no longer holds the file found.
Status giveAccessRules(const OutputPlace& place, int to, OutputAccess access);

}  // namespace platform::posix
