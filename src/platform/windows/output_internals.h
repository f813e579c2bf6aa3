// What the Windows output steps share: identities, paths within the place's folder, and
// the check that a name still holds the file it held.
//
// The place's folder is kept open without sharing deletion, so it cannot be renamed or
// removed while an output is written in it, and its name (directoryName) is the final path
// the system gives for that open folder ("\\?\C:\..."), which reaches it whatever its
// length. Paths joined to it stand for "this entry of the open folder".
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "platform/output_steps.h"
#include "platform/windows/handle_identity.h"

namespace platform::windows {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// `entry` within `folder`.
std::wstring joined(const std::wstring& folder, const std::wstring& entry);

// The place's name within its folder, and a pending file's.
std::wstring pathOf(const OutputPlace& place);
std::wstring pathOf(const PendingOutput& pending);

// What `path` holds now, without following a link there; nothing when nothing does.
std::optional<FileIdentity> identityAt(const std::wstring& path);

// Removes `path` only while it holds `identity`: something another process put at the
// name stays. Checked and removed through one handle, so nothing comes in between.
// Usable from the console's handler thread.
bool removeIfStill(const std::wstring& path, const FileIdentity& identity);

}  // namespace platform::windows
