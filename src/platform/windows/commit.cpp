// Putting a complete pending output in place of its name on Windows.
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>

#include "platform/output_steps.h"
#include "platform/output_test_hook.h"
#include "platform/windows/carry_over.h"
#include "platform/windows/error_numbers.h"
#include "platform/windows/interrupt_removal.h"
#include "platform/windows/output_internals.h"
#include "platform/windows/pending_output.h"

namespace platform {

namespace {

using windows::failureOf;

HANDLE handleOf(std::FILE* stream) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
}

// Everything before the move: the data and the access rules on the disk, the pending name
// still ours. The stream is closed in any case (the move needs it closed).
Status finishPending(PendingOutput& pending, const OutputPlace& place, OutputAccess access) {
    const HANDLE handle = handleOf(pending.stream);
    Status result;
    errno = 0;
    if (std::fflush(pending.stream) != 0) {
        result = Failure{Step::write, errno != 0 ? errno : EIO};
    } else {
        result = windows::giveAccessRules(place, handle, access);
    }
    // Before the move: a power cut after it must find the data, not an empty file.
    if (result && !FlushFileBuffers(handle)) {
        result = failureOf(Step::flush, GetLastError());
    }
    if (result && windows::identityAt(windows::pathOf(pending)) != pending.identity) {
        result = Failure{Step::replace, EEXIST};
    }
    errno = 0;
    const int closed = std::fclose(pending.stream);
    const int closeError = errno != 0 ? errno : EIO;
    pending.stream = nullptr;
    if (result && closed != 0) {
        result = Failure{Step::write, closeError};
    }
    return result;
}

// Into the name: a new one without replacing anything that appeared there meanwhile, an
// existing one only while it still holds the file that was found (and that the user
// agreed to replace). The write-through flag returns once the move is on the disk.
Status moveIntoPlace(const OutputPlace& place, const PendingOutput& pending) {
    const std::wstring target = windows::pathOf(place);
    DWORD flags = MOVEFILE_WRITE_THROUGH;
    if (place.kind == OutputKind::file) {
        if (windows::identityAt(target) != place.identity) {
            return Failure{Step::changed, EEXIST};
        }
        flags |= MOVEFILE_REPLACE_EXISTING;
    }
    if (MoveFileExW(windows::pathOf(pending).c_str(), target.c_str(), flags)) {
        return {};
    }
    const DWORD error = GetLastError();
    // Without the replace flag, an existing name refuses the move: it appeared meanwhile.
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) {
        return Failure{Step::changed, EEXIST};
    }
    return failureOf(Step::replace, error);
}

}  // namespace

Status commitPendingOutput(PendingOutputPtr pending, const OutputPlace& place,
                           OutputAccess access) {
    Status result = finishPending(*pending, place, access);
    if (result) {
        testing::runBeforeTakingName();
        result = moveIntoPlace(place, *pending);
    }
    if (!result) {
        pending.reset();  // the pending file goes; the name keeps what it held
        return result;
    }
    // It has taken the name: nothing of it is left to remove.
    pending->path.clear();
    windows::endRemovalOnInterrupt();
    return {};
}

}  // namespace platform
