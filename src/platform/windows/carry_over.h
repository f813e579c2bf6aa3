// What a replacement takes over from the file it replaces on Windows, and what a new file
// gets.
#pragma once

#include <windows.h>

#include "platform/output_steps.h"

namespace platform::windows {

// Gives the pending file open as `to` its access rules: owner-only (as it was made), or
// (`likeReplaced`) the replaced file's access list as it is (inherited entries and
// protection included) and its hidden, system and not-indexed attributes, or for a new
// name what its folder hands down, as a file made there directly would get. `changed` when
// the name no longer holds the file found.
Status giveAccessRules(const OutputPlace& place, HANDLE to, OutputAccess access);

}  // namespace platform::windows
