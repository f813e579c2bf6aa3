// The one map from the system's error codes to the error numbers every output step reports
// (errno values, as on POSIX systems, so that the messages are made the same way).
#pragma once

#include <windows.h>

#include "platform/failure.h"

namespace platform::windows {

int errorNumberOf(DWORD error);

// A failure of `step` for the system's error code `error` (GetLastError()).
inline Failure failureOf(Step step, DWORD error) {
    return Failure{step, errorNumberOf(error)};
}

}  // namespace platform::windows
