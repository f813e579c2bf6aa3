// Key files: exactly the 16 key bytes, raw, nothing else.
#pragma once

#include <cstdint>
#include <string>

#include "cipher/idea.h"

namespace keys {

// Writes the key to `name` as a file only its owner can read, replacing an existing file
// in one step once the key is on the disk. False when that cannot be done: a directory, a
// device, a file the user may not write, another user's link in a shared folder, a failed
// write or flush.
bool saveKeyFile(const std::string& name, const idea::Key& key);

// The first 16 bytes of `name` into `key`. A longer file is fine (only its first 16
// bytes are read); a missing, unreadable or shorter file leaves `key` as it was and
// gives false. When `fileSize` is given, it receives the size of the file opened (0 for a
// pipe or a device, whose size is not known before the end), so that a caller can tell
// the user a longer file was taken in part.
bool loadKeyFile(const std::string& name, idea::Key& key, std::uint64_t* fileSize = nullptr);

}  // namespace keys
