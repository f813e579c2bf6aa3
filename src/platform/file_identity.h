// Which file a name or an open stream reaches, so that two different names (a link, "./x")
// can be seen to be one file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace platform {

// The file system and the file's number within it.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t index = 0;

    bool operator==(const FileIdentity&) const = default;
};

// The regular file `name` reaches (links followed); nullopt for nothing, a directory, a
// device or a pipe.
std::optional<FileIdentity> identityOf(const std::string& name);

// The same for the file open as `stream`.
std::optional<FileIdentity> identityOf(std::FILE* stream);

}  // namespace platform
