// Which file something is, whatever names (a link, "./x", a redirected stream) led to it:
// so that a job can see that the file it reads is the one its output found.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>

namespace platform {

// Device and inode number on POSIX systems, volume serial number and file index on
// Windows.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The regular file open as `stream`; nullopt for a directory, a device, a console or a
// pipe. (What a name leads to is found by the walk of an output or an input, never here.)
std::optional<FileIdentity> identityOf(std::FILE* stream);

}  // namespace platform
