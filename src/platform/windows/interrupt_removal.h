// Removal of a pending output on Ctrl-C, Ctrl-Break or a closed console window. Windows
// runs the console's handler on a thread of its own: it waits while a pending file is
// being made, so a file that exists is always one it knows of.
#pragma once

#include <windows.h>

#include <string>

#include "platform/output_steps.h"

namespace platform::windows {

// Installs the handler, then creates the new file `path` (CreateFileW with CREATE_NEW and
// these access, sharing and security arguments) while the handler waits, and records it
// to be removed on an interrupt from then on. The file must share deletion, so that it
// can be removed while open. Returns the handle and the file's identity, or
// INVALID_HANDLE_VALUE with the last error set (and nothing recorded).
HANDLE createRemovedOnInterrupt(const std::wstring& path, DWORD access, DWORD share,
                                SECURITY_ATTRIBUTES* security, FileIdentity& identity);

// Ends the protection: nothing is removed any more, and the system's own handling of an
// interrupt is back.
void endRemovalOnInterrupt();

}  // namespace platform::windows
