// Key files: exactly the 16 key bytes, raw, nothing else.
#pragma once

#include <cstddef>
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

// How loading a key file ended.
enum class KeyFileOutcome {
    loaded,
    failed,    // finding, opening or reading the file failed (KeyFileLoad::failure says which
               // step, and why)
    tooShort,  // it holds fewer than 16 bytes
    tooLong,   // it holds more than 16 bytes, where the key must be the whole file
};

struct KeyFileLoad {
    KeyFileOutcome outcome = KeyFileOutcome::loaded;
    // For `failed`: the step (missing, find, open or read) and the system's reason.
    platform::Failure failure{};
    // For a loaded key: who else may have put it there (see platform/files.h).
    platform::FileExposure exposure = platform::FileExposure::privateToUser;
    // For a loaded key: the size of the file opened (0 for a pipe or a device, whose size is
    // not known before the end), so that a caller can tell the user a longer file was taken
    // in part.
    std::uint64_t size = 0;
    // For a file refused as tooLong: its size, when known (a pipe or a device longer than
    // kLongestLookedAt bytes has none that was read), and whether it holds the key in
    // hexadecimal (32 digits and a line end, at most), as a key pasted into an editor is.
    bool sizeKnown = false;
    bool hexadecimal = false;

    explicit operator bool() const { return outcome == KeyFileOutcome::loaded; }
};

// The first 16 bytes of `name` into `key`. A longer file is fine (only its first 16
// bytes are read); a missing, unreadable or shorter file leaves `key` as it was, and the
// result says which step failed and why.
KeyFileLoad loadKeyFile(const std::string& name, idea::Key& key);

// The command line's rule: a key file is the key's 16 bytes and nothing else, so that a
// document or a key written in hexadecimal, named where the key belongs, is never taken
// for a key it is not. Anything longer or shorter fails and leaves `key` as it was.
KeyFileLoad loadWholeKeyFile(const std::string& name, idea::Key& key);

// The same from standard input (the command line's "-k -"), read to its end.
KeyFileLoad loadWholeKeyFromStandardInput(idea::Key& key);

// How much of a pipe or a device is read to tell a hexadecimal key (32 digits and "\r\n")
// from anything else longer than a key: one byte more than such a key can be.
inline constexpr std::size_t kLongestLookedAt = 35;

}  // namespace keys
