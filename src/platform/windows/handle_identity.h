// The identity of a file as Windows describes it, in one place.
#pragma once

#include <windows.h>

#include <cstdint>

#include "platform/file_identity.h"

namespace platform::windows {

inline FileIdentity identityOf(const BY_HANDLE_FILE_INFORMATION& information) {
    return FileIdentity{
        information.dwVolumeSerialNumber,
        (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow};
}

}  // namespace platform::windows
