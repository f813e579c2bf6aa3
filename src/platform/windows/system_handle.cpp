// Closing a handle.
#include "platform/system_handle.h"

#include <windows.h>

#include <cerrno>

namespace platform {

void SystemHandle::close() noexcept {
    // A second close does nothing, since the first one leaves kNone behind.
    if (value_ == kNone) {
        return;
    }
    // CloseHandle may change the last error, so a close during cleanup would otherwise hide the
    // failure being reported.
    const int savedErrno = errno;
    const DWORD savedError = GetLastError();
    CloseHandle(reinterpret_cast<HANDLE>(value_));
    value_ = kNone;
    SetLastError(savedError);
    errno = savedErrno;
}

}  // namespace platform
