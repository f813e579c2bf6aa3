// Key files: exactly the 16 key bytes, raw, nothing else.
#pragma once

#include <cstdint>
#include <string>

#include "cipher/idea.h"
#include "platform/files.h"
#include "platform/output_file.h"

namespace keys {

// The key file `name` as an output, found once: a question about replacing it (exists())
// is then about the very file that saveKeyFile replaces, and a new name stays new.
platform::OutputFile findKeyFile(const std::string& name);

// Writes the key into `file` (from findKeyFile) as a file only its owner can read,
// replacing what was found in one step once the key is on the disk - provided the name
// still holds it. Only a regular file or a new name can hold a key: a directory, a device,
// a pipe, a file the user may not write or another user's link fail, as does a failed
// write or flush.
platform::Status saveKeyFile(platform::OutputFile& file, const idea::Key& key);

// Which step of loading a key file failed.
enum class KeyLoadFailure {
    none,
    notOpened,  // no file to read under the name, or it could not be opened (error says why)
    notRead,    // reading it failed (error says why)
    tooShort,   // it holds fewer than 16 bytes
};

struct KeyFileLoad {
    KeyLoadFailure failure = KeyLoadFailure::none;
    int error = 0;  // the system's error number of the failed step
    // For a loaded key: who else may have put it there (see platform/files.h).
    platform::FileExposure exposure = platform::FileExposure::privateToUser;
    // For a loaded key: the size of the file opened (0 for a pipe or a device, whose size is
    // not known before the end), so that a caller can tell the user a longer file was taken
    // in part.
    std::uint64_t size = 0;

    explicit operator bool() const { return failure == KeyLoadFailure::none; }
};

// The first 16 bytes of `name` into `key`. A longer file is fine (only its first 16
// bytes are read); a missing, unreadable or shorter file leaves `key` as it was, and the
// result says which step failed and why.
KeyFileLoad loadKeyFile(const std::string& name, idea::Key& key);

// The same from standard input (the command line's "-k -"): its first 16 bytes, and
// not one byte more is taken from it.
KeyFileLoad loadKeyFromStandardInput(idea::Key& key);

}  // namespace keys
